// The page every refusal shows, from the pages themselves and from the
// server's guards around them.
#ifndef KELVRANE_SITE_ERROR_PAGE_H_
#define KELVRANE_SITE_ERROR_PAGE_H_

#include <string>

#include "site/http.h"

namespace kelvrane::site {

// Sets the status and an HTML page that says `message` (Japanese).
void ErrorPage(http::Response& res, int status, const std::string& message);

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_ERROR_PAGE_H_
