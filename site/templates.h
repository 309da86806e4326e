// The site's page templates. Every value goes in through {{name}}, which
// escapes it; no template uses the unescaped forms.
#ifndef KELVRANE_SITE_TEMPLATES_H_
#define KELVRANE_SITE_TEMPLATES_H_

namespace kelvrane::site {

extern const char kLayoutTemplate[];
extern const char kConfirmTemplate[];
extern const char kListTemplate[];
extern const char kRankingTemplate[];
extern const char kCpuTemplate[];
extern const char kResultTemplate[];
extern const char kCompareTemplate[];
extern const char kErrorTemplate[];

}  // namespace kelvrane::site

#endif  // KELVRANE_SITE_TEMPLATES_H_
