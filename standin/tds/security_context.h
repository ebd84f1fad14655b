// The server's side of an integrated login: a GSS-API security context
// accepted with the keys of the server's keytab. The client's tokens may be
// SPNEGO (as Windows sends them) or plain Kerberos (as FreeTDS sends them).
#pragma once

#include <gssapi/gssapi.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace standin::tds {

// An integrated login the server cannot accept, or a keytab it cannot use;
// what() says why in Kerberos' own words.
class SecurityError : public std::runtime_error {
 public:
  explicit SecurityError(const std::string& what) : std::runtime_error(what) {}
};

// Makes the keys in `keytab` the server's own for every security context
// accepted from now on; the file is read again at each login, so keys added
// to it later count. Throws SecurityError if it is no keytab or holds no key.
void UseKeytab(const std::filesystem::path& keytab);

class SecurityContext {
 public:
  SecurityContext() = default;
  ~SecurityContext();
  SecurityContext(const SecurityContext&) = delete;
  SecurityContext& operator=(const SecurityContext&) = delete;

  // Takes the client's next token and returns the one to send back, which
  // may be empty once the context is established. Throws SecurityError when
  // the token is refused (forged, expired, for a key the server lacks).
  std::vector<std::uint8_t> Accept(std::span<const std::uint8_t> client_token);
  bool Established() const { return established_; }
  // The client's principal, "user@REALM"; empty until Established().
  const std::string& ClientPrincipal() const { return principal_; }

 private:
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
  bool established_ = false;
  std::string principal_;
};

// The login name of a principal, in the form of a Windows login:
// "user@REALM" is "REALM\user"; a principal without a realm stays as it is.
std::string LoginNameOf(const std::string& principal);

}  // namespace standin::tds
