// Reads the hidden fields of the site's confirmation page, as a browser
// would post them back: for the clients that drive a site (its benchmark
// and tests), beside held_connections.h.
#ifndef KELVRANE_SITE_CONFIRMATION_FORM_H_
#define KELVRANE_SITE_CONFIRMATION_FORM_H_

#include <string>

#include "site/http.h"

namespace kelvrane::site {

// The value of the hidden input `name`, with the page's "&amp;" undone (the
// only entity a submission query's text can hold); empty when missing.
inline std::string HiddenField(const std::string& page, const std::string& name) {
  const std::string marker = "name=\"" + name + "\" value=\"";
  const size_t start = page.find(marker);
  if (start == std::string::npos) return {};
  const size_t from = start + marker.size();
  const std::string escaped = page.substr(from, page.find('"', from) - from);
  std::string value;
  for (size_t i = 0; i < escaped.size(); ++i) {
    value += escaped[i];
    if (escaped.compare(i, 5, "&amp;") == 0) i += 4;
  }
  return value;
}

// The form to post: q, t and token (also an httplib::Params, the same multimap).
inline http::Params ConfirmationForm(const std::string& page) {
  http::Params form;
  for (const char* name : {"q", "t", "token"}) form.emplace(name, HiddenField(page, name));
  return form;
}

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_CONFIRMATION_FORM_H_
