// Drawing the report onto any paint device: the page is laid out in
// units of kPageWidth across an A4 page, and the caller scales the painter
// to its device.
#pragma once

#include "kelvaro/report/report.h"

#include <QString>

class QPainter;

namespace kelvaro::report {

inline constexpr double kPageWidth = 1000.0;
inline constexpr double kPageHeight = kPageWidth * 297.0 / 210.0;

// Draws the whole page; date is the report's date as it is shown.
void Render(const TReport &report, const QString &date, QPainter &painter);

} // namespace kelvaro::report
