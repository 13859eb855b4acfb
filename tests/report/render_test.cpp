// What the report's plots draw: each point where its deviation and residual
// put it, sign included, and of many points still each pixel column's
// extremes.
#include "render.h"

#include <QAreaSeries>
#include <QChart>
#include <QLocale>
#include <QScatterSeries>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <random>

using kelvaro::report::DeviationChart;
using kelvaro::report::DrawnPoints;
using kelvaro::report::ResidualChart;
using kelvaro::report::TReport;
using kelvaro::report::TXY;

// The two vectors become column types for addColumn and QFETCH. The macro has to stand at global
// scope, ahead of their first use as such.
Q_DECLARE_METATYPE(std::vector<TXY>)
Q_DECLARE_METATYPE(std::vector<double>)

namespace {

const QSizeF kSize(880, 480);

// A fitted Pt100 from −80 to 400 °C with the classes AA and A.
TReport Sensor() {
    TReport report;
    report.lowest = -80.0;
    report.highest = 400.0;
    // Three curve points: where a test sets deviationU, it holds one value for each of them.
    report.deviation = {{-80.0, 0.004}, {0.0, 0.0}, {400.0, -0.012}};
    // AA ends inside the report's range of −80 to 400, while A reaches past both ends of it.
    report.bands = {{"AA", -50.0, 250.0, 0.1, 0.0017}, {"A", -100.0, 450.0, 0.15, 0.002}};
    return report;
}

// Looks a series up by its object name, not by the name a legend shows. Only a scatter series may
// bear that name, since the result of the cast is used directly.
QList<QPointF> SeriesPoints(QChart &chart, const QString &name) {
    for (QAbstractSeries *series : chart.series()) {
        if (series->objectName() == name) {
            return qobject_cast<QScatterSeries *>(series)->points();
        }
    }
    // A missing series gives an empty list, which cannot equal the expected one because each data
    // row has points.
    return {};
}

// Keeps the order of the points, so a comparison with the result checks their sequence as well as
// their places.
QList<QPointF> Expected(const std::vector<TXY> &points) {
    QList<QPointF> expected;
    for (const TXY &p : points) {
        expected.append(QPointF(p.x, p.y));
    }
    return expected;
}

} // namespace

class RenderTest : public QObject {
    Q_OBJECT

private slots:
    void pointsAreDrawnWithTheirSign_data();
    void pointsAreDrawnWithTheirSign();
    void uncertaintyBandOnlyWhenGiven();
    void drawnPointsKeepEachColumnsExtremes_data();
    void drawnPointsKeepEachColumnsExtremes();
};

void RenderTest::pointsAreDrawnWithTheirSign_data() {
    // The first two rows lie wholly on one side of zero, so a flipped sign would move each point
    // to the other side. In the last row u has one value for each point; the empty u of the others
    // means no uncertainty.
    QTest::addColumn<std::vector<TXY>>("points");
    QTest::addColumn<std::vector<double>>("u");
    QTest::newRow("above the curve")
        << std::vector<TXY>{{-80.0, 0.031}, {100.0, 0.052}} << std::vector<double>{};
    QTest::newRow("below the curve")
        << std::vector<TXY>{{-50.0, -0.043}, {300.0, -0.0071}} << std::vector<double>{};
    QTest::newRow("both, with U") << std::vector<TXY>{{-80.0, 0.02},
                                                      {0.0, -0.035},
                                                      {250.0, 0.0125},
                                                      {400.0, -0.06}}
                                  << std::vector<double>{0.01, 0.01, 0.02, 0.02};
}

// The deviation and the residual of each point as given, not mirrored, and
// the residuals over the points' temperatures, not their row numbers.
void RenderTest::pointsAreDrawnWithTheirSign() {
    QFETCH(std::vector<TXY>, points);
    QFETCH(std::vector<double>, u);
    TReport report = Sensor();
    report.pointDeviation = points;
    report.pointU = u;
    for (const TXY &p : points) {
        // The factor makes the residuals differ from the deviations but keeps their sign: 0.031
        // becomes about 10.33. A chart that drew the wrong one of the two lists would not match.
        report.residuals.push_back({p.x, p.y * 1000.0 / 3.0}); // mK
    }
    const QLocale locale(QLocale::English);
    const std::unique_ptr<QChart> deviation(DeviationChart(report, locale, kSize));
    QCOMPARE(SeriesPoints(*deviation, QStringLiteral("points")), Expected(points));
    const std::unique_ptr<QChart> residuals(ResidualChart(report, locale, kSize));
    QCOMPARE(SeriesPoints(*residuals, QStringLiteral("residuals")), Expected(report.residuals));
}

void RenderTest::uncertaintyBandOnlyWhenGiven() {
    TReport report = Sensor();
    const QLocale locale(QLocale::English);
    // Builds a new chart at each call from the report as it is then, so the second call sees the
    // uncertainty set after the first.
    const auto band = [&]() -> QString {
        const std::unique_ptr<QChart> chart(DeviationChart(report, locale, kSize));
        for (QAbstractSeries *series : chart->series()) {
            // The first area series counts, whatever its name. The answer "none" thus also
            // requires that the two classes from Sensor() are not drawn as area series.
            if (qobject_cast<QAreaSeries *>(series)) {
                return series->name();
            }
        }
        return QStringLiteral("none");
    };
    QCOMPARE(band(), QStringLiteral("none"));
    report.deviationU = {0.01, 0.01, 0.02};
    report.coverage = "k = 2";
    QCOMPARE(band(), QStringLiteral("U, k = 2"));
}

void RenderTest::drawnPointsKeepEachColumnsExtremes_data() {
    QTest::addColumn<bool>("withU");
    QTest::newRow("points") << false;
    QTest::newRow("points with error bars") << true;
}

// Of 100,000 points, at most four a column are drawn, and among them the
// lowest and the highest of each column (of the bars' ends with U), so
// that no outlier goes missing from the plot.
void RenderTest::drawnPointsKeepEachColumnsExtremes() {
    QFETCH(bool, withU);
    constexpr int kColumns = 700;
    constexpr double kLo = -80.0;
    constexpr double kHi = 400.0;
    std::mt19937 random(20261214);
    std::normal_distribution<double> noise(0.0, 0.01);
    std::uniform_real_distribution<double> spread(0.001, 0.03);
    std::vector<TXY> points;
    std::vector<double> u;
    for (int i = 0; i < 100000; ++i) {
        // The temperatures rise evenly and the last point lies on kHi. About 143 points fall into
        // each of the 700 columns, so none is empty.
        points.push_back({kLo + (kHi - kLo) * i / 99999.0, noise(random)});
        // Drawn even when U is not wanted, since noise and spread share one generator: both rows
        // then test the same values of y.
        u.push_back(spread(random));
    }
    // These are 50 and 40 times the noise's standard deviation, far beyond what a bar of at most
    // 0.03 can reach. They fall into columns 30 and 544.
    points[4321].y = 0.5; // outliers
    points[77777].y = -0.4;
    if (!withU) {
        u.clear();
    }
    const std::vector<std::size_t> drawn = DrawnPoints(points, u, kLo, kHi, kColumns);
    QVERIFY(drawn.size() <= 4u * kColumns);
    // isDrawn uses a binary search, which needs the indices in ascending order.
    QVERIFY(std::is_sorted(drawn.begin(), drawn.end()));
    const auto isDrawn = [&](std::size_t i) {
        return std::binary_search(drawn.begin(), drawn.end(), i);
    };
    QVERIFY(isDrawn(4321));
    QVERIFY(isDrawn(77777));
    // Each column's extremes, found the plain way.
    const auto columnOf = [&](const TXY &p) {
        // A column is 480 / 700, about 0.69, wide. The point on kHi gives 700, one past the end,
        // and is put into column 699.
        return std::min(kColumns - 1, static_cast<int>((p.x - kLo) / (kHi - kLo) * kColumns));
    };
    for (int column = 0; column < kColumns; ++column) {
        double lowest = 1e9, highest = -1e9, lowestEnd = 1e9, highestEnd = -1e9;
        std::size_t low = 0, high = 0, lowEnd = 0, highEnd = 0;
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (columnOf(points[i]) != column) {
                continue;
            }
            // The end of a bar may belong to another point than the extreme value: 0.015 with a
            // bar of 0.02 reaches 0.035, above 0.020 with a bar of 0.002. Up to four different
            // points thus count in a column, which uses up the limit of four.
            const double bar = u.empty() ? 0.0 : u[i];
            if (points[i].y < lowest) {
                lowest = points[i].y, low = i;
            }
            if (points[i].y > highest) {
                highest = points[i].y, high = i;
            }
            if (points[i].y - bar < lowestEnd) {
                lowestEnd = points[i].y - bar, lowEnd = i;
            }
            if (points[i].y + bar > highestEnd) {
                highestEnd = points[i].y + bar, highEnd = i;
            }
        }
        QVERIFY2(isDrawn(low) && isDrawn(high) && isDrawn(lowEnd) && isDrawn(highEnd),
                 qPrintable(QStringLiteral("column %1").arg(column)));
    }
    // A few points are all drawn.
    const std::vector<TXY> few(points.begin(), points.begin() + 2000);
    // All 2000 lie in the first 14 columns, where four a column would leave 56. They must still be
    // kept in full, being fewer than the 4 × 700 = 2800 allowed over the whole width.
    QCOMPARE(DrawnPoints(few, {}, kLo, kHi, kColumns).size(), few.size());
}

QTEST_MAIN(RenderTest)
#include "render_test.moc"
