// Times the whole road of each page at 4096 x 4096, from the drop of a file to the text on
// the clipboard (the drop area's load, the conversion slot, the new entry painted in its
// list, the copy slot, the clipboard), beside the time that QImage::load takes for the same
// file in the same run. Every figure is the median of its repetitions.
#include "DropArea.h"
#include "ImageEntry.h"
#include "MainWindow.h"
#include "encoding.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int side = 4096;

QTemporaryDir* directory = nullptr;

// An 8 x 8 element whose pixels spell out the hash of i.
void drawElement(QImage& image, int left, int top, int i)
{
    const quint32 bits = quint32(i) * 2654435761u;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            image.setPixel(left + x, top + y, (bits >> ((y * 8 + x) % 32)) & 1 ? 0 : 1);
}

// Black-and-white pictures as a user saves them: one bit a pixel.
QImage blackAndWhite(int width, int height)
{
    QImage image(width, height, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    image.fill(1);
    return image;
}

QString save(const QImage& image, const char* name)
{
    const QString path = directory->filePath(QString::fromLatin1(name));
    image.save(path, "PNG");
    return path;
}

QString tilesetFile()
{
    QImage image = blackAndWhite(16 * 8, 8);
    for (int i = 0; i < 16; ++i)
        drawElement(image, i * 8, 0, i);
    return save(image, "tileset16.png");
}

// A 4096 x 4096 picture of 8 x 8 elements drawn from the 16-element tileset, saved
// with one bit a pixel or, as many editors save black and white, as 24-bit colour.
QImage grid()
{
    QRandomGenerator random(side);
    QImage image = blackAndWhite(side, side);
    for (int r = 0; r < side / 8; ++r)
        for (int c = 0; c < side / 8; ++c)
            drawElement(image, c * 8, r * 8, int(random.bounded(16)));
    return image;
}

QWidget* page(MainWindow& window, int index)
{
    return window.findChild<QStackedLayout*>()->widget(index);
}

QListWidget* list(MainWindow& window, int index)
{
    return page(window, index)->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

ImageEntry* newest(MainWindow& window, int index)
{
    QListWidget* results = list(window, index);
    return qobject_cast<ImageEntry*>(results->itemWidget(results->item(0)));
}

void setElementSize(MainWindow& window)
{
    // The size fields only: the page's Name field stays empty.
    const QList<QLabel*> labels = page(window, 1)->findChildren<QLabel*>();
    for (QLabel* label : labels)
        if (label->text().startsWith(QLatin1String("Element ")))
            if (auto* field = qobject_cast<QLineEdit*>(label->buddy()))
                field->setText(QStringLiteral("8"));
    window.findChild<QButtonGroup*>()->button(NoBorders)->setChecked(true);
}

void loadOnly(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        QImage image;
        image.load(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

DropArea* dropArea(MainWindow& window, int index)
{
    return page(window, index)->findChild<DropArea*>();
}

// Times road(window) on a fresh window, shown on the page and made ready by prepare(window)
// outside the timing, so that the lists do not grow across iterations; the clipboard is
// cleared untimed too.
template <typename Prepare, typename Road>
void timeRoad(benchmark::State& state, int index, Prepare prepare, Road road)
{
    for (auto _ : state) {
        state.PauseTiming();
        {
            MainWindow window;
            window.show();
            switch (index) {
            case 0:
                window.modeImage();
                break;
            case 1:
                window.modeSet();
                break;
            default:
                window.modeMap();
            }
            prepare(window);
            QApplication::processEvents();
            state.ResumeTiming();
            road(window);
            state.PauseTiming();
        }
        QGuiApplication::clipboard()->clear();
        state.ResumeTiming();
    }
}

// The file is dropped on the page's drop area, which loads it and hands the picture to the
// page's conversion slot; the new entry's row is painted, and the copy slot puts its
// declaration on the clipboard.
void dropToClipboard(MainWindow& window, int index, const QString& path,
                     void (MainWindow::*copy)(void*))
{
    dropArea(window, index)->loadFile(path);
    list(window, index)->viewport()->repaint();
    (window.*copy)(newest(window, index)->ml_code());
}

void imagePage(benchmark::State& state, const QString& path)
{
    timeRoad(
        state, 0, [](MainWindow&) {},
        [&](MainWindow& window) { dropToClipboard(window, 0, path, &MainWindow::copyImage); });
}

void setPage(benchmark::State& state, const QString& path)
{
    timeRoad(state, 1, setElementSize,
             [&](MainWindow& window) { dropToClipboard(window, 1, path, &MainWindow::copySet); });
}

void mapPage(benchmark::State& state, const QString& path, const QString& tileset)
{
    const QImage tiles(tileset);
    timeRoad(
        state, 2,
        [&](MainWindow& window) {
            setElementSize(window);
            window.encodeSet(tiles);
            list(window, 1)->setCurrentRow(0);
        },
        [&](MainWindow& window) { dropToClipboard(window, 2, path, &MainWindow::copyMap); });
}

// Keeps the real time of every run of a benchmark, its repetitions included, and gives
// their median; with only the aggregates reported, their median.
class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    double median(const std::string& name) const
    {
        const auto found = times.find(name);
        if (found == times.end() || found->second.empty()) {
            const auto aggregate = medians.find(name);
            return aggregate == medians.end() ? 0.0 : aggregate->second;
        }
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name].push_back(run.GetAdjustedRealTime());
            else if (run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

  private:
    std::map<std::string, std::vector<double>> times;
    std::map<std::string, double> medians;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    directory = &temporary;
    const QImage picture = grid();
    const struct
    {
        const char* name;
        QString path;
    } files[] = {{"1bit", save(picture, "grid-1bit.png")},
                 {"rgb", save(picture.convertToFormat(QImage::Format_RGB32), "grid-rgb.png")}};
    const QString tileset = tilesetFile();

    const auto ms = benchmark::kMillisecond;
    for (const auto& file : files) {
        const std::string suffix = std::string("/") + file.name;
        // At least a second of timed runs each, so that the 24-bit load runs several times.
        benchmark::RegisterBenchmark(("load" + suffix).c_str(), loadOnly, file.path)
            ->Unit(ms)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("page/image" + suffix).c_str(), imagePage, file.path)
            ->Unit(ms)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("page/set" + suffix).c_str(), setPage, file.path)
            ->Unit(ms)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark(("page/map" + suffix).c_str(), mapPage, file.path, tileset)
            ->Unit(ms)
            ->MinTime(1.0);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf(
        "\nDrop to clipboard / QImage::load of the same 4096 x 4096 file, medians (targets: "
        "one-bit at most 1.5x, 24-bit at most 1.1x):\n");
    for (const auto& file : files) {
        const std::string suffix = std::string("/") + file.name;
        const double target = std::string(file.name) == "1bit" ? 1.5 : 1.1;
        const double load = reporter.median("load" + suffix);
        for (const char* page : {"page/image", "page/set", "page/map"}) {
            const double road = reporter.median(page + suffix);
            if (load <= 0 || road <= 0) {
                std::printf("%-16s not run\n", (page + suffix).c_str());
                continue;
            }
            const double ratio = road / load;
            std::printf("%-16s %8.2f ms %8.2fx  %s\n", (page + suffix).c_str(), road, ratio,
                        ratio <= target ? "met" : "MISSED");
        }
    }
    benchmark::Shutdown();
    return 0;
}
