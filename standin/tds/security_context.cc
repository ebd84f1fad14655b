/*
 * Accepts integrated logins with GSS-API and Kerberos. UseKeytab first checks with the krb5
 * library that a keytab file opens and holds a key, then registers it process-wide as the acceptor
 * identity that later contexts use. A SecurityContext is fed the client's tokens one by one
 * through Accept until GSS-API reports completion, at which point the client's principal is kept.
 * LoginNameOf turns that principal into a Windows-style login name. Failures are raised as
 * SecurityError carrying the library's own message text.
 */
#include "security_context.h"

#include <gssapi/gssapi_krb5.h>
#include <krb5.h>

#include <memory>

namespace standin::tds {
namespace {

// GSS-API's words for a status, major and minor, as one line.
std::string StatusText(OM_uint32 major, OM_uint32 minor) {
  std::string text;
  // gss_display_status may yield several messages for one code; `context` is nonzero while more
  // remain, and each message is joined with ": ". If a call fails, the text gathered so far is
  // kept.
  auto append = [&text](OM_uint32 code, int type) {
    OM_uint32 context = 0;
    do {
      OM_uint32 ignored = 0;
      gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
      if (GSS_ERROR(gss_display_status(&ignored, code, type, GSS_C_NO_OID, &context, &message)))
        return;
      if (!text.empty()) text += ": ";
      text.append(static_cast<const char*>(message.value), message.length);
      gss_release_buffer(&ignored, &message);
    } while (context != 0);
  };
  append(major, GSS_C_GSS_CODE);
  // A zero minor status carries no mechanism detail, so only the major text is shown.
  if (minor != 0) append(minor, GSS_C_MECH_CODE);
  return text;
}

struct Krb5ContextDeleter {
  void operator()(krb5_context c) const { krb5_free_context(c); }
};
using Krb5Context = std::unique_ptr<std::remove_pointer_t<krb5_context>, Krb5ContextDeleter>;

// Fails unless `keytab` is a keytab holding at least one key.
void CheckKeytab(const std::filesystem::path& keytab) {
  krb5_context raw = nullptr;
  if (krb5_init_context(&raw) != 0) throw SecurityError("Kerberos cannot start");
  // The context is owned from here on, so it is freed on every throw, including those from `fail`.
  Krb5Context context(raw);
  auto fail = [&](krb5_error_code code) {
    const char* message = krb5_get_error_message(context.get(), code);
    std::string text = "keytab " + keytab.string() + ": " + message;
    krb5_free_error_message(context.get(), message);
    throw SecurityError(text);
  };
  krb5_keytab table = nullptr;
  std::string name = "FILE:" + keytab.string();
  if (krb5_error_code code = krb5_kt_resolve(context.get(), name.c_str(), &table)) fail(code);
  // Reading a single entry is enough: KRB5_KT_END on the first read means the keytab is empty. The
  // cursor and table are closed before any throw.
  krb5_kt_cursor cursor;
  krb5_error_code code = krb5_kt_start_seq_get(context.get(), table, &cursor);
  if (code == 0) {
    krb5_keytab_entry entry;
    code = krb5_kt_next_entry(context.get(), table, &entry, &cursor);
    if (code == 0) krb5_free_keytab_entry_contents(context.get(), &entry);
    krb5_kt_end_seq_get(context.get(), table, &cursor);
  }
  krb5_kt_close(context.get(), table);
  if (code == KRB5_KT_END) throw SecurityError("keytab " + keytab.string() + " holds no key");
  if (code != 0) fail(code);
}

}  // namespace

void UseKeytab(const std::filesystem::path& keytab) {
  CheckKeytab(keytab);
  // The path is made absolute so the registered name does not depend on the working directory at
  // later logins.
  std::string name = "FILE:" + std::filesystem::absolute(keytab).string();
  if (krb5_gss_register_acceptor_identity(name.c_str()) != GSS_S_COMPLETE) {
    throw SecurityError("keytab " + keytab.string() + " cannot be used");
  }
}

// Deletes the context whether it finished or stopped partway through the exchange.
SecurityContext::~SecurityContext() {
  if (context_ != GSS_C_NO_CONTEXT) {
    OM_uint32 ignored = 0;
    gss_delete_sec_context(&ignored, &context_, GSS_C_NO_BUFFER);
  }
}

std::vector<std::uint8_t> SecurityContext::Accept(std::span<const std::uint8_t> client_token) {
  if (established_) throw SecurityError("a token came after the security context was established");
  // context_ starts as GSS_C_NO_CONTEXT; GSS-API creates it on the first call and the same handle
  // carries the state of later rounds.
  gss_buffer_desc input{client_token.size(),
                        const_cast<std::uint8_t*>(client_token.data())};  // only read
  gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
  gss_name_t client = GSS_C_NO_NAME;
  OM_uint32 minor = 0;
  // Any key of the keytab may serve: the client chose the service principal.
  OM_uint32 major = gss_accept_sec_context(&minor, &context_, GSS_C_NO_CREDENTIAL, &input,
                                           GSS_C_NO_CHANNEL_BINDINGS, &client, nullptr, &output,
                                           nullptr, nullptr, nullptr);
  OM_uint32 ignored = 0;
  // The reply is copied and the output buffer released before the status is checked, so it is
  // freed on the error path too.
  std::vector<std::uint8_t> reply(static_cast<const std::uint8_t*>(output.value),
                                  static_cast<const std::uint8_t*>(output.value) + output.length);
  gss_release_buffer(&ignored, &output);
  if (GSS_ERROR(major)) {
    gss_release_name(&ignored, &client);
    throw SecurityError(StatusText(major, minor));
  }
  if (major == GSS_S_COMPLETE) {
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
    major = gss_display_name(&minor, client, &name, nullptr);
    if (!GSS_ERROR(major)) {
      principal_.assign(static_cast<const char*>(name.value), name.length);
      gss_release_buffer(&ignored, &name);
    }
    gss_release_name(&ignored, &client);
    if (GSS_ERROR(major)) throw SecurityError(StatusText(major, minor));
    established_ = true;
  } else {
    gss_release_name(&ignored, &client);
  }
  return reply;
}

std::string LoginNameOf(const std::string& principal) {
  // A '@' inside the user part is escaped as "\@"; the realm follows the last one.
  std::size_t at = principal.rfind('@');
  if (at == std::string::npos || at == 0 || principal[at - 1] == '\\') return principal;
  return principal.substr(at + 1) + "\\" + principal.substr(0, at);
}

}  // namespace standin::tds
