// Whom the server lets in by integrated login: nobody without a keytab; with
// one, every principal whose ticket its keys accept, or only the logins it
// was told to admit (--login-principal).
#pragma once

#include <string>
#include <vector>

namespace standin::server {

struct IntegratedLogins {
  bool has_keytab = false;
  // Login names ("REALM\user"); empty: every principal the keytab accepts.
  std::vector<std::string> admitted;

  // Whether the login `login_name` ("REALM\user") may open a session. Login
  // names compare without regard to case, as SQL Server's do.
  bool Admits(const std::string& login_name) const;
};

}  // namespace standin::server
