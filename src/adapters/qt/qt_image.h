#pragma once
#include <QImage>

#include "platform/image.h"

namespace quillet {

// The picture in the program's image form: RGBA rows, scale = the image's device pixel ratio.
Image toImage(const QImage& image);

}  // namespace quillet
