#pragma once
// A card's image as it is kept with the contact: compressed (WebP where Qt has the plugin, JPEG
// otherwise) and scaled down until it fits Records::CardImage::kMaxBytes.
#include "records/CardImage.h"

#include <QImage>

namespace CardPicture {

// The longer side an image is first brought down to: well above what a card needs on screen.
constexpr int kLongestSide = 1600;

// The encoded image, its size and `scanned` (yyyy-MM-dd HH:mm:ss); an empty CardImage (no data)
// when the image is null or cannot be encoded.
Records::CardImage encode(const QImage& image, const QString& scanned,
                          qsizetype maxBytes = Records::CardImage::kMaxBytes);
// The stored image decoded; null when its bytes are damaged.
QImage decode(const Records::CardImage& card);

} // namespace CardPicture
