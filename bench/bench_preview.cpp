// Times the preview window of a 4096 x 4096 Image row: opening it (made, shown and painted)
// and one live change of its threshold (the picture remade, shown and painted), each beside
// the time that QImage::load takes for the same file in the same run.
#include "MainWindow.h"
#include "PreviewWindow.h"

#include <QApplication>
#include <QListWidget>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QStackedLayout>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int side = 4096;

QTemporaryDir* directory = nullptr;

// Blocks of 8 x 8 of random bits: a one-bit picture, or the same as 24-bit colour.
QImage blocks()
{
    QRandomGenerator random(side);
    QImage image(side, side, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < side; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = 0; x < side / 8; ++x)
            row[x] = uchar(random.bounded(256));
    }
    return image;
}

QString save(const QImage& image, const char* name)
{
    const QString path = directory->filePath(QString::fromLatin1(name));
    image.save(path, "PNG");
    return path;
}

void loadOnly(benchmark::State& state, const QString& path)
{
    for (auto _ : state) {
        QImage image;
        image.load(path);
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The subject of the newest row of the Image page, as activating it hands it over.
PreviewSubject newestImageRow(MainWindow& window)
{
    auto* stack = window.findChild<QStackedLayout*>();
    auto* list = stack->widget(0)->findChild<QListWidget*>(QString(), Qt::FindDirectChildrenOnly);
    return list->item(0)->data(Qt::UserRole).value<PreviewSubject>();
}

// Opening: the window made, shown and painted once.
void openPreview(benchmark::State& state, const QString& path)
{
    MainWindow window;
    window.encodeImage(QImage(path));
    const PreviewSubject subject = newestImageRow(window);
    for (auto _ : state) {
        auto* preview = new PreviewWindow(subject, &window);
        preview->show();
        preview->repaint();
        QApplication::processEvents();
        state.PauseTiming();
        delete preview;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

// One change of the threshold, between two values other than the default, shown and painted.
void changeThreshold(benchmark::State& state, const QString& path)
{
    MainWindow window;
    window.encodeImage(QImage(path));
    PreviewWindow preview(newestImageRow(window), &window);
    preview.show();
    QApplication::processEvents();
    QSpinBox* threshold = nullptr;
    for (QSpinBox* box : preview.findChildren<QSpinBox*>())
        if (box->accessibleName() == QStringLiteral("Threshold"))
            threshold = box;
    int value = 200;
    for (auto _ : state) {
        value = value == 200 ? 500 : 200;
        threshold->setValue(value);
        preview.repaint();
        QApplication::processEvents();
    }
}

class RatioReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, double> time;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            time[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QTemporaryDir temporary;
    directory = &temporary;
    const QImage picture = blocks();
    const struct
    {
        const char* name;
        QString path;
    } files[] = {{"1bit", save(picture, "blocks-1bit.png")},
                 {"rgb", save(picture.convertToFormat(QImage::Format_RGB32), "blocks-rgb.png")}};

    const auto ms = benchmark::kMillisecond;
    for (const auto& file : files) {
        const std::string suffix = std::string("/") + file.name;
        benchmark::RegisterBenchmark(("load" + suffix).c_str(), loadOnly, file.path)->Unit(ms);
        benchmark::RegisterBenchmark(("preview/open" + suffix).c_str(), openPreview, file.path)
            ->Unit(ms);
        benchmark::RegisterBenchmark(("preview/threshold" + suffix).c_str(), changeThreshold,
                                     file.path)
            ->Unit(ms);
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    // Opening within twice the load; a change of the rules within the load.
    const struct
    {
        const char* name;
        double target;
    } steps[] = {{"preview/open", 2.0}, {"preview/threshold", 1.0}};
    std::printf("\nPreview / QImage::load of the same 4096 x 4096 file:\n");
    for (const auto& file : files) {
        const std::string suffix = std::string("/") + file.name;
        const double load = reporter.time["load" + suffix];
        for (const auto& step : steps) {
            const double ratio = reporter.time[step.name + suffix] / load;
            std::printf("%-24s %8.2fx  target %.1fx  %s\n", (step.name + suffix).c_str(), ratio,
                        step.target, ratio <= step.target ? "met" : "MISSED");
        }
    }
    benchmark::Shutdown();
    return 0;
}
