/*
 * Admits an integrated login by keytab and by the admitted names, compared letter by letter
 * without case.
 */
#include "integrated_logins.h"

#include <algorithm>
#include <cctype>

namespace standin::server {

bool IntegratedLogins::Admits(const std::string& login_name) const {
  if (!has_keytab) return false;
  if (admitted.empty()) return true;
  auto same = [&login_name](const std::string& name) {
    // Passing both ends makes lengths count, so REALM\al never matches REALM\alice.
    return std::equal(
        name.begin(), name.end(), login_name.begin(), login_name.end(),
        [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
  };
  return std::any_of(admitted.begin(), admitted.end(), same);
}

}  // namespace standin::server
