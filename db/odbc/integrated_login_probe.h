// Why an integrated login through FreeTDS cannot begin, in the operator's
// words. FreeTDS logs in with the Kerberos ticket of the user who runs the
// program, for the service principal it derives from the server's address;
// when Kerberos refuses either, the driver reports only a failed connection.
// After such a failure the layer asks Kerberos itself for the same ticket,
// sending nothing to the server. POSIX hosts only.
#pragma once

#include <string>

#include "db/odbc/connect_settings.h"

namespace odbc {

// The service principal FreeTDS asks a ticket for: "MSSQLSvc/HOST:PORT", or
// "MSSQLSvc/HOST:INSTANCE" for a named instance, HOST as the connection names
// it or, for a name without a dot, its canonical name when that has one.
std::string FreeTdsServicePrincipal(const FreeTdsAddress& AAddress);

// The reason a Kerberos login to `AAddress` cannot begin, as one sentence
// that says what to do: no ticket (the credential cache named), an expired
// one, or none to be had for FreeTdsServicePrincipal() (named). Empty when
// Kerberos gives the ticket. Never throws.
std::string IntegratedLoginFailureReason(const FreeTdsAddress& AAddress);

}  // namespace odbc
