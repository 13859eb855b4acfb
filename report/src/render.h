// Drawing the report onto any paint device, page by page: each page is laid
// out in units of kPageWidth across an A4 page, and the caller scales the
// painter to its device. The layout is decided once, before the first page
// is drawn, because every page names the number of pages ("page 1 of 3").
//
// The plots draw at most a few points per pixel column of their own width
// (the lowest and the highest of each column, and of each error bar), so
// that 100,000 points draw as fast as a thousand and look the same; every
// point is still counted in the scales, and every point has its row in the
// table, which goes on over as many pages as it needs.
#pragma once

#include "kelvaro/report/report.h"

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <span>
#include <vector>

class QChart;
class QLocale;
class QPainter;

#include <functional>

namespace kelvaro::report {

// A piece of the first page's texts that is not split between pages: the
// room above it, its height, and what draws it from a top (with no painter,
// only measures) and returns its bottom.
struct TFrontBlock {
    double space;
    double height;
    std::function<double(QPainter *, double)> draw;
};

inline constexpr double kPageWidth = 1000.0;
inline constexpr double kPageHeight = kPageWidth * 297.0 / 210.0;

// The report laid out in pages; date is the report's date as it is shown.
class TDocument {
public:
    TDocument(const TReport &report, const QString &date);
    TDocument(const TDocument &) = delete;
    TDocument &operator=(const TDocument &) = delete;

    int Pages() const noexcept { return pages_; }
    // Draws page (0 for the first) on a white kPageWidth × kPageHeight page.
    void Draw(int page, QPainter &painter) const;

private:
    const TReport &report_;
    QString date_;
    std::vector<TFrontBlock> front_;       // the first page's texts
    std::vector<std::size_t> frontStarts_; // the first block of each of their pages
    QStringList rows_;                     // the table's rows, each one text in a fixed-width font
    QString header_;                       // its header, the same way
    double chartsTop_; // where the plots begin below the first texts; < 0 on a page of their own
    int chartsPage_;   // the page of the plots
    int tablePage_;    // the table's first page
    int blocks_;       // columns of rows side by side on a page of the table
    int rowsPerBlock_;
    int pages_;
};

// Which of points to draw in a plot `columns` pixels wide over [lo, hi]:
// the indices, ascending, of the lowest and the highest y (and, with u as
// long as points, of the lowest y − u and the highest y + u) in each column.
// All points when there are no more than four a column.
std::vector<std::size_t> DrawnPoints(std::span<const TXY> points, std::span<const double> u,
                                     double lo, double hi, int columns);

// The report's two plots, as drawn at size (in page units); the caller owns
// them. The series are named: "points" and "fitted curve" (or "curve") of the
// deviation, "residuals" of the residuals.
QChart *DeviationChart(const TReport &report, const QLocale &locale, QSizeF size);
QChart *ResidualChart(const TReport &report, const QLocale &locale, QSizeF size);

} // namespace kelvaro::report
