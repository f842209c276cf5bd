/*
 * Converts the pictures of a command line or a manifest in one run and writes the outputs
 * together. Jobs are gathered first; the run then checks their identifiers and paths, converts on
 * several threads, reports failures and only then writes. Jobs that use the same file share one
 * input, loaded under its own lock, and each job fills only its own result. Messages are added
 * outside the threads and in job order, so they do not depend on timing. A failed check or
 * conversion ends the run before any output file is written.
 */
#include "Batch.h"

#include "Converter.h"
#include "PngImage.h"
#include "manifest.h"
#include "qtassets.h"
#include "qtnames.h"
#include "qtoutput.h"
#include "qttiled.h"
#include "read.h"
#include "tiledoutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The unmatched cells of a map listed one by one; the rest are only counted.
constexpr int listedCells = 20;

// Calls work(i) for every i below count, on up to threads threads, this one among them.
template <typename Work> void inParallel(int count, int threads, const Work& work)
{
    // At least one thread and no more than there are items: for 3 items and 8 threads, the pool
    // gets 2 and the caller is the third. With no items the caller's worker finds nothing to do.
    threads = std::max(1, std::min(threads, count));
    std::atomic<int> next{0};
    // Each fetch from the shared counter hands out an index once, so no two threads get the same
    // i, and a thread that finishes early simply takes the next.
    const auto worker = [&] {
        for (int i = next++; i < count; i = next++)
            work(i);
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    // The workers use next and work by reference, so they must end before this function returns.
    // Joining also makes their results visible to the caller.
    for (std::thread& thread : pool)
        thread.join();
}

// A file that pictures or tilesets are read from: loaded once by whichever thread needs it
// first, and let go once the last job that needs it is done.
struct Input
{
    QString path;
    bool frames = false; // every frame of the file, not only the first picture
    // Held while the file is loaded and while images is copied or cleared. The report reads
    // problem without it, after the threads have been joined.
    std::mutex lock;
    // Set after the first attempt even if it failed, so that a bad file is not read again for each
    // job.
    bool loaded = false;
    QVector<QImage> images;
    QString problem;
    // Uses by jobs that are not finished yet: counted up while the jobs are set up, before any
    // thread starts, and down by release().
    std::atomic<int> uses{0};

    // Keeps the lock during the load, so a second thread waits for the pictures instead of loading
    // them again. The returned vector shares its data with images and stays valid after release()
    // has cleared the member. An empty one tells the caller that there is nothing to convert.
    QVector<QImage> acquire()
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!loaded) {
            if (frames) {
                images = read_frames(path, &problem);
            } else {
                const QImage image = read_picture(path, &problem);
                if (!image.isNull())
                    images.append(image);
            }
            loaded = true;
        }
        return images;
    }
    void release()
    {
        // The decrement is atomic, so just one thread sees 0 and clears the pictures. An extra
        // release would clear them too early, a missing one would keep them in memory until the
        // end of the run.
        if (--uses == 0) {
            std::lock_guard<std::mutex> guard(lock);
            images.clear();
        }
    }
};

// What one job leaves for the reporting and writing that follow the threads. A job whose input did
// not load leaves the defaults untouched.
struct Result
{
    bool converted = false; // false when an input could not be loaded
    int status = 1;
    QByteArray text;
    QString message;
    bool tilesetAtFault = false;
    Converter::Shape shape;
    // Counts all unmatched cells, while cells holds no more than listedCells of them.
    int unmatched = 0;
    QVector<QPoint> cells;
    QString warning;
    TiledLevel tiled; // with --tiled: the map to write
};

QString kindName(Converter::Kind kind)
{
    switch (kind) {
    case Converter::ImageKind:
        return QStringLiteral("image");
    case Converter::SetKind:
        return QStringLiteral("set");
    case Converter::MapKind:
        break;
    }
    return QStringLiteral("map");
}

// Any name other than set and map gives an image; nothing is refused here.
Converter::Kind kindOf(const QString& name)
{
    if (name == QLatin1String("set"))
        return Converter::SetKind;
    if (name == QLatin1String("map"))
        return Converter::MapKind;
    return Converter::ImageKind;
}

// The include guard of a header: its file name made a name, in capitals, and _H.
QByteArray guardOf(const QString& path)
{
    return constant_prefix(name_from_file(path)).toUtf8() + "_H";
}

// A constant added here needs its suffix in constantSuffixes too, or checkNames would not notice a
// clash over it. Maps return early, as the pages constant is for images and sets only.
QByteArray constantsOf(const QString& name, const Converter::Settings& settings,
                       const Converter::Shape& shape)
{
    QByteArray text;
    switch (settings.kind) {
    case Converter::ImageKind:
        text = image_constants(name, shape.width, shape.height);
        if (settings.frames)
            text += frames_constant(name, shape.count);
        break;
    case Converter::SetKind:
        text = set_constants(name, shape.width, shape.height, shape.count);
        break;
    case Converter::MapKind:
        return map_constants(name, shape.width, shape.height);
    }
    if (settings.chosenLayout() == Layout::Pages)
        text += pages_constant(name, shape.height);
    return text;
}

// The suffixes of the arrays that a picture's settings add to its name.
QStringList arraySuffixes(const Converter::Settings& settings)
{
    // The _flips array of a map is not among these; checkNames claims it separately.
    QStringList suffixes;
    if (settings.gray)
        suffixes << QStringLiteral("_light") << QStringLiteral("_dark");
    if (settings.mask)
        suffixes << QStringLiteral("_mask");
    return suffixes;
}

// The suffixes of the constants of a picture.
QStringList constantSuffixes(const Converter::Settings& settings)
{
    QStringList suffixes{QStringLiteral("WIDTH"), QStringLiteral("HEIGHT")};
    if (settings.kind == Converter::SetKind)
        suffixes << QStringLiteral("COUNT");
    if (settings.kind == Converter::ImageKind && settings.frames)
        suffixes << QStringLiteral("FRAMES");
    if (settings.kind != Converter::MapKind && settings.chosenLayout() == Layout::Pages)
        suffixes << QStringLiteral("PAGES");
    return suffixes;
}

} // namespace

Batch::Batch(const CommandLine::Request& run) : options(run) {}

void Batch::addPictures(const CommandLine::Request& request)
{
    // Stays set once it is set. A single picture without an output folder leaves it false: its
    // array then keeps the kind's default name unless one was given, and its file gets no include
    // guard.
    named = named || request.pictures.size() > 1 || !request.outputDir.isEmpty();
    for (const QString& picture : request.pictures) {
        // Each job carries the whole request with its own picture. The place is empty, since a
        // picture from the command line has no position in a manifest.
        Job job{request, QString()};
        job.request.picture = picture;
        jobs.append(job);
    }
}

// Stops at the first fault with one message. Jobs of earlier entries stay in the list, so the
// batch must not be run after a false return.
bool Batch::addManifest(const QString& path)
{
    // Arrays from a manifest are named after their files and get constants even when it lists a
    // single picture.
    named = true;
    options.constants = true;
    Manifest manifest;
    ManifestError problem;
    // The manifest's own name as the command line gave it; the names in it are UTF-8.
    const std::string native = QFile::encodeName(path).toStdString();
    // The position is formatted with an empty file name and the path put before it as the QString
    // it already is, so the path takes no detour through UTF-8.
    const auto place = [&path](const ManifestMark& mark) {
        return path + QString::fromStdString(manifest_place(std::string(), mark));
    };
    const auto fileOf = [&manifest](const QString& name) {
        return QString::fromStdString(manifest_file(manifest, name.toStdString()));
    };
    if (!read_manifest(native, &manifest, &problem)) {
        error(place(problem.mark), QString::fromStdString(problem.message));
        return false;
    }
    // The manifest is an input like the pictures: it goes into the depfile, and no output may
    // overwrite it.
    extraInputs << path;
    for (const ManifestEntry& entry : manifest.entries) {
        // A fresh request for each entry, so no setting carries over from the entry before or from
        // the command line.
        CommandLine::Request request;
        const QString pattern = QString::fromStdString(entry.pattern);
        // Set before the keys are read, because applyKey judges each key by the kind.
        request.settings.kind = kindOf(QString::fromStdString(entry.kind));
        QStringList given;
        ManifestMark tilesetMark;
        for (const ManifestKey& key : entry.keys) {
            const QString name = QString::fromStdString(key.key);
            const QString wrong = CommandLine::applyKey(
                request.settings.kind, name, QString::fromStdString(key.value), &request);
            if (!wrong.isEmpty()) {
                error(place(key.mark), wrong);
                return false;
            }
            given << name;
            // Remembered so that a missing tileset file is reported where its name stands, not at
            // the start of the entry.
            if (key.key == "tileset")
                tilesetMark = key.valueMark;
        }
        const QString missing = CommandLine::missingKey(request.settings.kind, given);
        if (!missing.isEmpty()) {
            error(place(entry.mark), QStringLiteral("%1: a %2 needs %3")
                                         .arg(pattern, kindName(request.settings.kind), missing));
            return false;
        }
        // Asked only after all keys have been applied, so their order in the entry makes no
        // difference.
        QString conflict = CommandLine::conflictOf(request);
        if (!conflict.isEmpty()) {
            // Spelt as the keys are.
            conflict.remove(QStringLiteral("--"));
            error(place(entry.mark), QStringLiteral("%1: %2").arg(pattern, conflict));
            return false;
        }
        if (!request.tileset.isEmpty()) {
            const QString tileset = fileOf(request.tileset);
            // Checked here, where the position in the manifest is still known. The message quotes
            // the name as the manifest has it, not the path made from it.
            if (!QFileInfo(tileset).isFile()) {
                error(place(tilesetMark),
                      QStringLiteral("tileset %1: no such file").arg(request.tileset));
                return false;
            }
            request.tileset = tileset;
        }
        // The Tiled map, like every path of the manifest, from the manifest's folder.
        if (!request.tiled.isEmpty())
            request.tiled = fileOf(request.tiled);
        // A folder's modification time changes when a file is added or removed, so listing it in
        // the depfile lets a build notice new pictures.
        for (const std::string& folder : entry.folders)
            extraInputs << QString::fromStdString(folder);
        // One job for each file of the entry, all with the same settings. Their messages point to
        // the pattern, since the files have no line of their own.
        for (const std::string& file : entry.files) {
            Job job{request, place(entry.patternMark)};
            job.request.picture = QString::fromStdString(file);
            jobs.append(job);
        }
    }
    return true;
}

// Nothing is put between place and text, so a place has to end with its own separator. Passing
// both to one arg call keeps a %1 in a file name from being replaced.
void Batch::error(const QString& place, const QString& text)
{
    lines << QStringLiteral("bitloom-convert: %1%2").arg(place, text);
}

// Also fills in missing array names from the file names, so it has to run before the converters
// are made and before run() builds header paths from those names.
bool Batch::checkNames()
{
    // Every identifier that the output defines, with the job that defines it: the arrays,
    // their constants and the include guards of the headers.
    QHash<QByteArray, int> owners;
    // The first job to claim an identifier owns it. A later claim is reported at the later job's
    // place, with the owner's place in brackets if it has one.
    const auto claim = [&](const QByteArray& identifier, int owner) {
        const auto found = owners.constFind(identifier);
        if (found == owners.constEnd()) {
            owners.insert(identifier, owner);
            return true;
        }
        const Job& first = jobs.at(found.value());
        const Job& second = jobs.at(owner);
        QString firstPlace = first.place;
        // Drops the two-character separator at the end of the place; an empty place stays empty.
        firstPlace.chop(2);
        error(second.place,
              QStringLiteral("%1: \"%2\" is also defined for %3%4")
                  .arg(display_name(second.request.picture), QString::fromUtf8(identifier),
                       display_name(first.request.picture),
                       firstPlace.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(firstPlace)));
        return false;
    };
    for (int i = 0; i < jobs.size(); ++i) {
        Converter::Settings& settings = jobs[i].request.settings;
        if (named && settings.name.isEmpty())
            settings.name = name_from_file(jobs[i].request.picture);
        if (!named)
            continue;
        const QByteArray name = settings.name.toUtf8();
        if (!claim(name, i))
            return false;
        // A picture named tree with a mask also claims tree_mask, so another picture whose array
        // is called tree_mask is refused here instead of by the C compiler.
        for (const QString& suffix : arraySuffixes(settings))
            if (!claim(name + suffix.toUtf8(), i))
                return false;
        if (settings.kind == Converter::MapKind && settings.flips && !claim(name + "_flips", i))
            return false;
        if (options.constants) {
            // Constants are claimed apart from the arrays, since array names that differ only in
            // case can share a prefix in capitals.
            const QByteArray prefix = constant_prefix(settings.name).toUtf8() + '_';
            for (const QString& suffix : constantSuffixes(settings))
                if (!claim(prefix + suffix.toUtf8(), i))
                    return false;
        }
        if (!options.outputDir.isEmpty() && !claim(guardOf(settings.name + ".h"), i))
            return false;
    }
    if (named && !options.outputDir.isEmpty())
        return true;
    if (named && !is_standard_output(options.output) && !jobs.isEmpty()) {
        // The guard of a single output file belongs to no job, so it is compared with the
        // identifiers once they are all known. In a folder, each header's guard was claimed with
        // its job above.
        const QByteArray guard = guardOf(options.output);
        if (owners.contains(guard)) {
            const Job& owner = jobs.at(owners.value(guard));
            error(owner.place, QStringLiteral("%1: \"%2\" is also the include guard of %3")
                                   .arg(display_name(owner.request.picture),
                                        QString::fromUtf8(guard), options.output));
            return false;
        }
    }
    return true;
}

// Returns 0 on success, 1 after a failure, and 2 when everything was written but a map has
// unmatched cells that were not accepted.
int Batch::run()
{
    if (!checkNames())
        return CommandLine::conversionFailed;

    // The files read, each once, in the order of first use.
    std::vector<std::unique_ptr<Input>> inputs;
    QHash<QString, int> inputIndex;
    const auto inputOf = [&](const QString& path, bool frames) {
        // A file read for its frames is another input than the same file read once.
        const QString key = frames ? QStringLiteral("frames:") + path : path;
        const auto found = inputIndex.constFind(key);
        if (found != inputIndex.constEnd()) {
            // Counts uses, not jobs: a file that is both picture and tileset of one map counts
            // twice, to match that job's two releases.
            ++inputs[std::size_t(found.value())]->uses;
            return found.value();
        }
        const int index = int(inputs.size());
        // Held by pointer because a mutex and an atomic cannot be moved when the vector grows.
        inputs.emplace_back(new Input);
        inputs.back()->path = path;
        inputs.back()->frames = frames;
        inputs.back()->uses = 1;
        inputIndex.insert(key, index);
        return index;
    };
    QVector<int> pictureOf(jobs.size());
    // -1 marks a job without a tileset.
    QVector<int> tilesetOf(jobs.size(), -1);
    for (int i = 0; i < jobs.size(); ++i) {
        pictureOf[i] = inputOf(jobs[i].request.picture, jobs[i].request.settings.frames);
        if (jobs[i].request.settings.kind == Converter::MapKind)
            tilesetOf[i] = inputOf(jobs[i].request.tileset, false);
    }

    // With an output folder, outputs[i] is the header of jobs[i], and the writing below relies on
    // that. Otherwise the list holds the one output file, or nothing for standard output.
    QStringList outputs;
    if (!options.outputDir.isEmpty()) {
        for (const Job& job : jobs)
            outputs << QDir(options.outputDir).filePath(job.request.settings.name + ".h");
    } else if (!is_standard_output(options.output)) {
        outputs << options.output;
    }
    // The Tiled maps and their tilesets, each written for one picture only (looked up by
    // hash: a manifest may have as many maps as headers). One named as a header is found
    // with the other outputs below.
    QStringList tiledOutputs; // as given, for messages
    QSet<QString> tiledFiles; // absolute, to find one named twice
    for (const Job& job : jobs) {
        if (job.request.tiled.isEmpty())
            continue;
        for (const QString& path :
             {job.request.tiled, tiled_tileset_path(job.request.tiled, job.request.tileset)}) {
            // Made absolute so that a relative and an absolute spelling of the same file count as
            // one.
            const QString absolute = QFileInfo(path).absoluteFilePath();
            if (tiledFiles.contains(absolute)) {
                error(job.place, QStringLiteral("%1: written for more than one picture").arg(path));
                return CommandLine::conversionFailed;
            }
            tiledFiles.insert(absolute);
            tiledOutputs << path;
        }
    }
    QStringList read = extraInputs;
    for (const auto& input : inputs)
        read << input->path;
    // The depfile is known before anything is converted: a name it cannot hold fails the
    // run before any work.
    QByteArray depfile;
    // Everything that the run will write, for the clash check: the outputs, the Tiled files and,
    // added below, the depfile.
    QStringList written = outputs + tiledOutputs;
    if (!options.depfile.isEmpty()) {
        // Standard input is left out further down, as it is no file whose time a build could
        // check.
        QStringList dependencies = extraInputs;
        for (const auto& input : inputs)
            if (input->path != QLatin1String("-"))
                dependencies << input->path;
        QString problem;
        depfile = depfile_text(outputs, dependencies, &problem);
        if (depfile.isEmpty()) {
            error(QString(), problem);
            return CommandLine::conversionFailed;
        }
        written << options.depfile;
    }
    // Compared while nothing has been written, so that a clash leaves the inputs as they were.
    const QString clash = output_clash(written, read);
    if (!clash.isEmpty()) {
        error(QString(), clash);
        return CommandLine::conversionFailed;
    }

    // The largest files first, so that no thread is left with a large one at the end.
    QVector<int> order(jobs.size());
    QVector<qint64> sizes(jobs.size());
    for (int i = 0; i < jobs.size(); ++i) {
        order[i] = i;
        // The size on disk stands in for the work to be done. A path that is no existing file
        // counts as 0 and goes last.
        sizes[i] = QFileInfo(jobs[i].request.picture).size();
    }
    // Sizes of 10, 300 and 50 give the order 1, 2, 0; files of equal size keep the order of their
    // jobs.
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](int a, int b) { return sizes[a] > sizes[b]; });

    const int threads = options.jobs > 0 ? options.jobs : QThread::idealThreadCount();
    // Has its full size before the threads start and must not grow or be copied while they run:
    // either could move elements that another thread is writing.
    QVector<Result> results(jobs.size());
    inParallel(jobs.size(), threads, [&](int at) {
        // The sorted order only decides when a job runs. Its result is stored under its own index,
        // so reports and output keep the given order.
        const int i = order[at];
        Input& picture = *inputs[std::size_t(pictureOf[i])];
        Input* tileset = tilesetOf[i] >= 0 ? inputs[std::size_t(tilesetOf[i])].get() : nullptr;
        Result& result = results[i];
        const CommandLine::Request& request = jobs[i].request;
        Converter converter(request.settings);
        // Has to be asked for before converting, because take() reads the cells afterwards.
        if (!request.tiled.isEmpty())
            converter.keepCells();
        // Declared outside the branch below because take() reads the tileset picture's size from
        // it.
        QVector<QImage> tiles;
        // Copies out of the converter what the later steps need, since the converter ends with
        // this job.
        const auto take = [&](int status) {
            result.converted = true;
            result.status = status;
            result.text = converter.text();
            result.message = converter.message();
            result.tilesetAtFault = converter.tilesetAtFault();
            result.shape = converter.shape();
            result.unmatched = converter.unmatchedCount();
            result.cells = converter.unmatchedCells(listedCells);
            result.warning = converter.warning();
            // A map with unmatched cells, status 2, gets its level too, as it is written all the
            // same.
            if (!request.tiled.isEmpty() && result.status != 1) {
                TiledLevel& level = result.tiled;
                level.tmx = request.tiled.toStdString();
                level.picture = request.tileset.toStdString();
                level.pictureWidth = tiles.front().width();
                level.pictureHeight = tiles.front().height();
                level.borders = request.settings.borders;
                level.elements = converter.cells().elements;
                level.cellWidth = request.settings.width;
                level.cellHeight = request.settings.height;
                // A map's shape counts cells, so these are columns and rows, while the cell size
                // above is in pixels.
                level.columns = result.shape.width;
                level.rows = result.shape.height;
                level.layer = request.settings.name.isEmpty() ? std::string("level")
                                                              : request.settings.name.toStdString();
                level.indices = converter.cells().indices;
                level.flips = converter.cells().flips;
            }
        };
        // An image of a PNG file that the PNG road takes needs no picture.
        PngImage png;
        // The file is tried only when the options suit the PNG road. If read() does not take it,
        // the branch below loads the picture in the general way.
        if (CommandLine::pngRoadTakes(request) &&
            png.read(picture.path, request.settings.variant)) {
            take(converter.convertImage(png.record(), png.width(), png.height()));
        } else {
            const QVector<QImage> images = picture.acquire();
            tiles = tileset ? tileset->acquire() : QVector<QImage>();
            // An empty list means that an input did not load. take() is then not called, converted
            // stays false, and the report looks up the reason in the input.
            if (!images.isEmpty() && (!tileset || !tiles.isEmpty()))
                take(picture.frames
                         ? converter.convertFrames(images)
                         : converter.convert(images.front(), tileset ? tiles.front() : QImage()));
        }
        // Released on both roads, because the use was counted before it was known which road the
        // job takes.
        picture.release();
        if (tileset)
            tileset->release();
    });

    // Failures, in the order of the pictures: a file that cannot be loaded is named once.
    bool failed = false;
    // One flag per input, not per job: if ten maps share a tileset that cannot be loaded, it is
    // reported once, with the first of them.
    std::vector<bool> reported(inputs.size(), false);
    for (int i = 0; i < jobs.size(); ++i) {
        const Result& result = results[i];
        const Job& job = jobs[i];
        if (!result.converted) {
            for (const int index : {pictureOf[i], tilesetOf[i]}) {
                if (index < 0 || inputs[std::size_t(index)]->problem.isEmpty() ||
                    reported[std::size_t(index)])
                    continue;
                reported[std::size_t(index)] = true;
                error(job.place,
                      QStringLiteral("%1: %2").arg(display_name(inputs[std::size_t(index)]->path),
                                                   inputs[std::size_t(index)]->problem));
            }
            // Set even when this job printed nothing because an earlier one had already reported
            // the input.
            failed = true;
        } else if (result.status == 1) {
            const QString& subject =
                result.tilesetAtFault ? job.request.tileset : job.request.picture;
            error(job.place, QStringLiteral("%1: %2").arg(display_name(subject), result.message));
            failed = true;
        }
    }
    // Tested after the loop, so one run reports all the pictures that failed and not just the
    // first.
    if (failed)
        return CommandLine::conversionFailed;

    // Every output of the run, written together: all of them or none.
    QVector<OutputText> writes;
    for (int i = 0; i < jobs.size(); ++i)
        if (!jobs[i].request.tiled.isEmpty())
            writes += output_texts(tiled_level_files(results[i].tiled));

    // The text of each picture: its constants, then its declaration.
    const auto appendText = [&](QVector<QByteArray>* pieces, int i) {
        const Converter::Settings& settings = jobs[i].request.settings;
        if (options.constants) {
            // Falls back to the word that the converter gives an unnamed array, so the constants
            // and their array match.
            const QString name = settings.name.isEmpty() ? kindName(settings.kind) : settings.name;
            pieces->append(constantsOf(name, settings, results[i].shape));
        }
        pieces->append(results[i].text);
    };
    // Adds the opening lines, lets body append to the same pieces, then closes the guard.
    const auto guardPieces = [](QVector<QByteArray>* pieces, const QString& path,
                                const auto& body) {
        const QByteArray guard = guardOf(path);
        pieces->append("#ifndef " + guard + "\n#define " + guard + "\n\n");
        body();
        pieces->append("\n#endif /* " + guard + " */\n");
    };
    // One text per header, each held until all are written.
    std::vector<QVector<QByteArray>> texts;
    if (!options.outputDir.isEmpty()) {
        // Makes missing parent folders too and accepts a folder that already exists. It changes
        // the disk, so it comes after all checks and conversions.
        if (!QDir().mkpath(options.outputDir)) {
            error(QString(), QStringLiteral("%1: cannot make the folder").arg(options.outputDir));
            return CommandLine::conversionFailed;
        }
        texts.resize(std::size_t(jobs.size()));
        for (int i = 0; i < jobs.size(); ++i)
            guardPieces(&texts[std::size_t(i)], outputs[i],
                        [&] { appendText(&texts[std::size_t(i)], i); });
        for (int i = 0; i < jobs.size(); ++i)
            writes.append(output_text(outputs[i], pieces_source(texts[std::size_t(i)])));
    } else {
        texts.resize(1);
        QVector<QByteArray>& pieces = texts[0];
        const auto body = [&] {
            for (int i = 0; i < jobs.size(); ++i) {
                if (named && i > 0)
                    pieces.append("\n");
                appendText(&pieces, i);
            }
        };
        // Only a named run that writes to a file gets a guard; standard output and a single
        // unnamed picture get the bare text.
        if (named && !outputs.isEmpty())
            guardPieces(&pieces, outputs.first(), body);
        else
            body();
        writes.append(output_text(options.output, pieces_source(pieces)));
    }
    if (!options.depfile.isEmpty())
        writes.append(output_text(options.depfile, text_source(depfile)));
    QString problem;
    if (write_outputs(writes, &problem, options.sync) == WriteOutcome::Failed) {
        error(QString(), problem);
        return CommandLine::conversionFailed;
    }

    // Maps with unmatched cells or indices that wrap, and ml16 pictures that are not
    // 16 x 16, written all the same. A map's warning is about its tileset.
    int status = 0;
    for (int i = 0; i < jobs.size(); ++i) {
        const Result& result = results[i];
        const CommandLine::Request& request = jobs[i].request;
        const QString& warned =
            request.settings.kind == Converter::MapKind ? request.tileset : request.picture;
        // Independent of the status: a warning is printed for a conversion that succeeded and
        // leaves the exit status alone.
        if (!result.warning.isEmpty())
            error(jobs[i].place,
                  QStringLiteral("%1: %2").arg(display_name(warned), result.warning));
        if (result.status != 2)
            continue;
        const Job& job = jobs[i];
        // Accepting unmatched cells, for the whole run or in the job's own request, changes the
        // exit status only; the message and the cells are still printed.
        if (!options.acceptUnmatched && !job.request.acceptUnmatched)
            status = 2;
        error(job.place,
              QStringLiteral("%1: %2").arg(display_name(job.request.picture), result.message));
        // The point (3, 2) is printed as row 2, column 3, since x is the column.
        for (const QPoint& cell : result.cells)
            lines << QStringLiteral("  row %1, column %2").arg(cell.y()).arg(cell.x());
        // Of 50 unmatched cells, 20 are listed and this line counts 30 more.
        if (result.unmatched > result.cells.size())
            lines
                << QStringLiteral("  ... and %1 more").arg(result.unmatched - result.cells.size());
    }
    return status;
}
