#include "VersionText.h"

namespace vellorin {

QString LongVersionText() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(VELLORIN_VERSION_MAJOR)
        .arg(VELLORIN_VERSION_MINOR)
        .arg(VELLORIN_VERSION_PATCH);
}

} // namespace vellorin
