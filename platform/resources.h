// Icon resources: icon N is the set of pictures the program embeds as
// ":/icons/iconN-32.png" and ":/icons/iconN-16.png" (Qt resources of app/).
#ifndef KELVRANE_PLATFORM_RESOURCES_H_
#define KELVRANE_PLATFORM_RESOURCES_H_

#include <QIcon>

namespace kelvrane {

// A null icon when the program embeds no such pictures.
QIcon LoadIconResource(int id);

}  // namespace kelvrane

#endif  // KELVRANE_PLATFORM_RESOURCES_H_
