/*
 * Asks the local GSS-API library, without contacting the server, whether a Kerberos security
 * context toward the SQL Server's service principal can be started, and turns each failure into
 * one sentence. IntegratedLoginFailureReason acquires the default initiating credential, imports
 * the principal built by FreeTdsServicePrincipal, then calls gss_init_sec_context once and
 * discards the first token unsent. The unique_ptr deleters and Context release each acquired
 * handle on every return path. StatusText prefers the mechanism's message to the general one, and
 * Expired chooses the wording for an expired ticket.
 */
#include "db/odbc/integrated_login_probe.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_krb5.h>
#include <krb5.h>
#include <netdb.h>
#include <sys/socket.h>

#include <memory>

namespace odbc {
namespace {

// GSS-API's words for a status: the mechanism's when it has any, which name
// the cache or the principal; else the general ones.
std::string StatusText(OM_uint32 AMajor, OM_uint32 AMinor) {
  // gss_display_status may hold several messages for one code; `context` carries the position
  // between calls and returns to 0 after the last, and the messages are joined with "; ". If a
  // call fails, the text gathered so far is returned.
  auto words = [](OM_uint32 ACode, int AType) {
    std::string text;
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (GSS_ERROR(gss_display_status(&ignored, ACode, AType, GSS_C_NO_OID, &context, &message)))
        break;
      if (!text.empty()) text += "; ";
      text.append(static_cast<const char*>(message.value), message.length);
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
    return text;
  };
  // A non-zero minor status is Kerberos' own code, whose text is more specific than the major one.
  if (AMinor != 0) return words(AMinor, GSS_C_MECH_CODE);
  return words(AMajor, GSS_C_GSS_CODE);
}

bool Expired(OM_uint32 AMajor, OM_uint32 AMinor) {
  // Either GSS-API reports expired credentials, or the Kerberos mechanism reports an expired
  // ticket in the minor status.
  return GSS_ROUTINE_ERROR(AMajor) == GSS_S_CREDENTIALS_EXPIRED ||
         static_cast<krb5_error_code>(AMinor) == KRB5KRB_AP_ERR_TKT_EXPIRED;
}

std::string ExpiredReason(const std::string& AText) {
  return "the Kerberos ticket has expired (" + AText +
         "): obtain a new one with kinit, or renew it with kinit -R";
}

struct CredentialReleaser {
  // gss_release_cred needs the handle's address, so it is given the address of this by-value copy.
  void operator()(gss_cred_id_t ACredential) const {
    OM_uint32 ignored = 0;
    gss_release_cred(&ignored, &ACredential);
  }
};
struct NameReleaser {
  void operator()(gss_name_t AName) const {
    OM_uint32 ignored = 0;
    gss_release_name(&ignored, &AName);
  }
};
using Credential = std::unique_ptr<std::remove_pointer_t<gss_cred_id_t>, CredentialReleaser>;
using Name = std::unique_ptr<std::remove_pointer_t<gss_name_t>, NameReleaser>;

class Context {
 public:
  Context() = default;
  // Deletes only a context gss_init_sec_context actually created; copying is deleted so that only
  // one object can delete it.
  ~Context() {
    OM_uint32 ignored = 0;
    if (FContext != GSS_C_NO_CONTEXT) gss_delete_sec_context(&ignored, &FContext, GSS_C_NO_BUFFER);
  }
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;
  gss_ctx_id_t* Handle() { return &FContext; }

 private:
  gss_ctx_id_t FContext = GSS_C_NO_CONTEXT;
};

}  // namespace

std::string FreeTdsServicePrincipal(const FreeTdsAddress& AAddress) {
  std::string host = AAddress.Host;
  // Only a name without a dot is looked up. Its canonical name is used only if it contains a dot,
  // and a failed lookup keeps the name as given. For example, "sql01" whose canonical name is
  // "sql01.a.b", port "1433", gives "MSSQLSvc/sql01.a.b:1433".
  if (host.find('.') == std::string::npos) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_V4MAPPED | AI_ADDRCONFIG | AI_CANONNAME;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) == 0) {
      if (found->ai_canonname != nullptr &&
          std::string(found->ai_canonname).find('.') != std::string::npos)
        host = found->ai_canonname;
      freeaddrinfo(found);
    }
  }
  // A named instance replaces the port, as in "MSSQLSvc/HOST:INST".
  return "MSSQLSvc/" + host + ":" + (AAddress.Instance.empty() ? AAddress.Port : AAddress.Instance);
}

std::string IntegratedLoginFailureReason(const FreeTdsAddress& AAddress) {
  OM_uint32 minor = 0;
  gss_cred_id_t rawCredential = GSS_C_NO_CREDENTIAL;
  // GSS_C_NO_NAME takes the default principal from the credential cache; GSS_C_INITIATE asks for a
  // credential that can start contexts.
  OM_uint32 major = gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, GSS_C_NO_OID_SET,
                                     GSS_C_INITIATE, &rawCredential, nullptr, nullptr);
  if (GSS_ERROR(major)) {
    const std::string text = StatusText(major, minor);
    if (Expired(major, minor)) return ExpiredReason(text);
    return "there is no Kerberos ticket to log in with (" + text +
           "): obtain one with kinit, or give a service a keytab in KRB5_CLIENT_KTNAME";
  }
  // Ownership is taken only after success; on failure rawCredential was not set to a handle to
  // release.
  const Credential credential(rawCredential);

  const std::string principal = FreeTdsServicePrincipal(AAddress);
  gss_buffer_desc nameText{principal.size(), const_cast<char*>(principal.data())};  // only read
  gss_name_t rawName = GSS_C_NO_NAME;
  // Parsed as a Kerberos principal name, so the realm is that of the default credential.
  major = gss_import_name(&minor, &nameText, GSS_KRB5_NT_PRINCIPAL_NAME, &rawName);
  if (GSS_ERROR(major)) {
    return "the server's service principal " + principal + " is not a Kerberos name (" +
           StatusText(major, minor) + ")";
  }
  const Name name(rawName);

  Context context;
  gss_buffer_desc token = GSS_C_EMPTY_BUFFER;
  // The first call, with no input token, needs a service ticket for `name` before it can build a
  // token. With mutual authentication the call normally returns GSS_S_CONTINUE_NEEDED, which is
  // not an error.
  major = gss_init_sec_context(&minor, credential.get(), context.Handle(), name.get(), GSS_C_NO_OID,
                               GSS_C_MUTUAL_FLAG | GSS_C_REPLAY_FLAG | GSS_C_INTEG_FLAG, 0,
                               GSS_C_NO_CHANNEL_BINDINGS, GSS_C_NO_BUFFER, nullptr, &token, nullptr,
                               nullptr);
  OM_uint32 ignored = 0;
  // The token would be the first message to the server; it is freed without being sent.
  gss_release_buffer(&ignored, &token);
  if (!GSS_ERROR(major)) return {};
  const std::string text = StatusText(major, minor);
  if (Expired(major, minor)) return ExpiredReason(text);
  return "Kerberos gives no ticket for the server's service principal " + principal + " (" + text +
         "): the server's account must have that SPN in the realm of the ticket, or the "
         "connection must name the server as its SPN does";
}

}  // namespace odbc
