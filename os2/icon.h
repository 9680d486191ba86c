#pragma once
// Icons drawn from their resource table.

#include <QIcon>
#include <QImage>

#include "os2/resources.h"

namespace os2::detail {

QImage imageFromResource(const IconResource& icon);
QIcon iconFromResource(const IconResource& icon);

}  // namespace os2::detail
