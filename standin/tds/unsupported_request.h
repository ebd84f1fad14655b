// The answer to a well-formed request for something SQL Server offers and the
// stand-in does not (bulk load, table-valued parameters, ...): an error the
// client sees, after which the session goes on, since the message was read
// whole.
#pragma once

#include <string>

#include "server_message.h"

namespace standin::tds {

// Error 40000, as the engine reports what it does not support.
class UnsupportedRequest : public ServerError {
 public:
  explicit UnsupportedRequest(const std::string& what)
      : ServerError(ServerMessage{40000, 1, 16,
                                  "The stand-in server does not support " + what + ".", "", 1}) {}
};

}  // namespace standin::tds
