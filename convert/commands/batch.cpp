// image, set, map and manifest: the pictures of the command line or of a manifest, converted
// on several threads, then written as one header for all or one header a picture. The text
// is the same byte for byte whatever the number of threads. A manifest's levels (tiles and
// tiled entries) are made on the same pool as their commands make them.
#include "commands.h"

#include "aseprite.h"
#include "compress.h"
#include "constants.h"
#include "conversion.h"
#include "declarations.h"
#include "depfile.h"
#include "filepaths.h"
#include "font.h"
#include "generating.h"
#include "gintrequest.h"
#include "manifest.h"
#include "names.h"
#include "options.h"
#include "output.h"
#include "pixels.h"
#include "pngfile.h"
#include "textfiles.h"
#include "tiledoutput.h"
#include "tuning.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

namespace {

// One picture to convert, with its settings.
struct Job
{
    Request request;
    std::string place; // "manifest:line:column: " for an entry of a manifest
    bool font = false; // a manifest's font: the font command's request, read by its loader
};

// What the run converts, and the run's own options (output, outputDir, depfile, jobs,
// constants, acceptUnmatched) from the command line's request.
struct Plan
{
    Request options;
    std::vector<Job> jobs;
    std::vector<std::string> extraInputs; // the manifest, and the folders its patterns looked in
    bool named = false;                   // names from file names, an include guard a header
};

// A file that pictures or tilesets are read from: read once by whichever job needs it first,
// and let go once the last job that needs it is done. A job holds its lock while it reads
// the views, which are read from one thread at a time.
struct Input
{
    std::string path;
    bool frames = false;  // every frame of the file, not only the first picture
    bool sheet = false;   // with frames: the file is an Aseprite sheet's JSON
    bool colours = false; // read as RGBA8 rows (gint's colours), not as cells
    std::mutex lock;
    bool loaded = false;
    SourceAnswer answer = SourceAnswer::Failed;
    std::vector<std::unique_ptr<PictureView>> views;
    std::vector<std::unique_ptr<GintPictureView>> colourViews;
    FrameTiming timing; // of frames
    std::string problem;
    std::atomic<int> uses{0};

    // Reads the file unless done; under lock.
    bool acquire(const PictureSource& source)
    {
        if (!loaded) {
            if (colours) {
                answer = source.readColours(path, frames, &colourViews, &problem);
            } else if (frames) {
                answer = source.readAnimation(path, sheet, &views, &timing, &problem);
            } else {
                std::unique_ptr<PictureView> view;
                answer = source.read(path, &view, &problem);
                if (view)
                    views.push_back(std::move(view));
            }
            loaded = true;
        }
        return answer == SourceAnswer::Loaded && !(colours ? colourViews.empty() : views.empty());
    }
    void release()
    {
        if (--uses == 0) {
            std::lock_guard<std::mutex> guard(lock);
            views.clear();
            colourViews.clear();
        }
    }
};

// The files read, each once, and which of them each job reads.
struct Inputs
{
    std::vector<std::unique_ptr<Input>> files; // in the order of first use
    std::vector<int> pictureOf;                // per job
    std::vector<int> tilesetOf;                // per job; -1 for none
};

Kind kindOf(const std::string& name)
{
    if (name == "set")
        return Kind::Set;
    if (name == "map")
        return Kind::Map;
    return Kind::Image;
}

// A manifest entry's own command, for the kinds that run one (tiles, tiled); null for the
// pictures' kinds.
const CommandRow* levelCommandOf(const std::string& kind)
{
    return kind == "tiles" || kind == "tiled" ? find_command_row(kind) : nullptr;
}

bool isTiles(const Request& request)
{
    return request.command == "tiles";
}

bool isTiled(const Request& request)
{
    return request.command == "tiled";
}

bool isRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Makes the folder and the folders above it; true when it is there.
bool makeFolders(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && ::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file called name in folder, as QDir(folder).filePath(name) names it.
std::string inFolder(std::string folder, const std::string& name)
{
    if (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + '/' + name;
}

// The file's name without its folders, as an #include beside it names it.
std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The include guard of a header: its file name made a name, in capitals, and _H.
std::string guardOf(const std::string& path)
{
    return constant_prefix(name_from_file(path)) + "_H";
}

std::string constantsOf(const std::string& name, const ConvertSettings& settings,
                        const Conversion& made)
{
    std::string text;
    switch (settings.kind) {
    case Kind::Image:
        text = image_constants(name, made.width, made.height);
        if (settings.frames)
            text += frames_constant(name, made.count);
        break;
    case Kind::Set:
        text = set_constants(name, made.width, made.height, made.count);
        break;
    case Kind::Map:
        return map_constants(name, made.width, made.height);
    }
    if (settings.chosenLayout() == Layout::Pages)
        text += pages_constant(name, made.height);
    return text;
}

// The suffixes of the arrays that a picture's settings add to its name.
std::vector<std::string> arraySuffixes(const ConvertSettings& settings)
{
    std::vector<std::string> suffixes;
    if (settings.rules.gray)
        suffixes = {"_light", "_dark"};
    if (settings.rules.mask)
        suffixes.push_back("_mask");
    if (settings.kind == Kind::Image && settings.frames)
        suffixes.push_back("_durations");
    if (settings.kind == Kind::Image && settings.dedupFrames)
        suffixes.push_back("_frame");
    return suffixes;
}

// The identifiers that a gint picture's text defines beside its name: NAME_data in the
// pointer generation; for a set or frames NAME_COUNT (NAME_FRAMES) and, once the count is
// known (not below 0), NAME_i and NAME_i_data of every element.
std::vector<std::string> gintIdentifiers(const ConvertSettings& settings, int count)
{
    const std::string& name = settings.name;
    const bool pointer = settings.gint.generation == GintStruct::Pointer;
    if (settings.kind != Kind::Set && !settings.frames)
        return pointer ? std::vector<std::string>{name + "_data"} : std::vector<std::string>();
    std::vector<std::string> identifiers{name + (settings.frames ? "_FRAMES" : "_COUNT")};
    for (int i = 0; i < count; ++i) {
        identifiers.push_back(name + '_' + std::to_string(i));
        if (pointer)
            identifiers.push_back(identifiers.back() + "_data");
    }
    return identifiers;
}

// The suffixes of the constants of a picture.
std::vector<std::string> constantSuffixes(const ConvertSettings& settings)
{
    std::vector<std::string> suffixes{"WIDTH", "HEIGHT"};
    if (settings.kind == Kind::Set)
        suffixes.push_back("COUNT");
    if (settings.kind == Kind::Image && settings.frames)
        suffixes.push_back("FRAMES");
    if (settings.kind != Kind::Map && settings.chosenLayout() == Layout::Pages)
        suffixes.push_back("PAGES");
    return suffixes;
}

// text without every "--" in it: an option's words spelt as a manifest's keys.
std::string withoutDashes(std::string text)
{
    for (std::size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at))
        text.erase(at, 2);
    return text;
}

// ---- Planning the inputs

// The pictures of the command line, with its settings. Several pictures, or one with
// --output-dir, are named after their files unless --name names one.
void addPictures(Plan& plan, const Request& request)
{
    plan.named = plan.named || request.pictures.size() > 1 || !request.outputDir.empty();
    for (const std::string& picture : request.pictures) {
        Job job{request, std::string()};
        job.request.picture = picture;
        plan.jobs.push_back(std::move(job));
    }
}

// The request of a font entry: the font command's, from its keys.
template <typename Place>
bool fontRequest(const ManifestEntry& entry, Request* request, Reporter& reporter,
                 const Place& place)
{
    request->command = "font";
    request->settings.kind = find_command_row("font")->kind;
    for (const ManifestKey& key : entry.keys) {
        const std::string wrong = apply_font_key(key.key, key.value, request);
        if (!wrong.empty()) {
            reporter.error(place(key.mark) + wrong);
            return false;
        }
    }
    const std::string problem = request_problem(*find_command_row("font"), *request);
    if (!problem.empty()) {
        reporter.error(place(entry.mark) + entry.pattern + ": " + withoutDashes(problem));
        return false;
    }
    return true;
}

// The names of a file of one name a line, blank lines left out, joined by commas. False
// when the file cannot be read.
bool namesOfFile(const std::string& path, std::string* names)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    const bool read = !std::ferror(file);
    std::fclose(file);
    names->clear();
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end;
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            names->append(names->empty() ? "" : ",").append(line);
        start = end + 1;
    }
    return read;
}

// The request of one entry of a manifest; false, told, when the entry cannot be used.
bool entryRequest(const Manifest& manifest, const ManifestEntry& entry, Request* request,
                  Reporter& reporter)
{
    const auto place = [&](const ManifestMark& mark) {
        return Reporter::place(manifest.path, mark.line, mark.column);
    };
    if (entry.kind == "font")
        return fontRequest(entry, request, reporter, place);
    request->settings.kind = kindOf(entry.kind);
    const CommandRow* level = levelCommandOf(entry.kind);
    if (level) {
        request->command = entry.kind;
        request->settings.kind = level->kind;
    }
    std::vector<std::string> given;
    ManifestMark tilesetMark;
    for (const ManifestKey& key : entry.keys) {
        std::string value = key.value;
        // names: FILE, one name a line, from the manifest's folder.
        if (key.key == "names" && !key.list &&
            !namesOfFile(manifest_file(manifest, value), &value)) {
            reporter.error(place(key.valueMark) + "names " + key.value + ": cannot be read");
            return false;
        }
        const std::string wrong = level
                                      ? apply_key(*level, key.key, value, request)
                                      : apply_key(request->settings.kind, key.key, value, request);
        if (!wrong.empty()) {
            reporter.error(place(key.mark) + wrong);
            return false;
        }
        given.push_back(key.key);
        if (key.key == "tileset")
            tilesetMark = key.valueMark;
    }
    const std::string missing =
        level ? missing_key(*level, given) : missing_key(request->settings.kind, given);
    if (!missing.empty()) {
        reporter.error(place(entry.mark) + entry.pattern + ": a " +
                       (level ? entry.kind : std::string(kind_name(request->settings.kind))) +
                       " needs " + missing);
        return false;
    }
    const std::string conflict = conflict_of(*request);
    if (!conflict.empty()) {
        // Spelt as the keys are.
        reporter.error(place(entry.mark) + entry.pattern + ": " + withoutDashes(conflict));
        return false;
    }
    if (!request->tileset.empty()) {
        const std::string tileset = manifest_file(manifest, request->tileset);
        if (!isRegularFile(tileset)) {
            const std::string reason = opening_problem(tileset);
            reporter.error(place(tilesetMark) + "tileset " + request->tileset + ": " +
                           (reason.empty() ? "not a regular file" : reason));
            return false;
        }
        request->tileset = tileset;
    }
    // The Tiled map, like every path of the manifest, from the manifest's folder.
    if (!request->tiled.empty())
        request->tiled = manifest_file(manifest, request->tiled);
    if (!request->tilesetOut.empty())
        request->tilesetOut = manifest_file(manifest, request->tilesetOut);
    return true;
}

// Reads a manifest and adds every file that it names, with the options of its entry. False,
// told, for a manifest that cannot be used.
bool addManifest(Plan& plan, const std::string& path, Reporter& reporter)
{
    plan.named = true;
    plan.options.constants = true;
    Manifest manifest;
    ManifestError problem;
    if (!read_manifest(path, &manifest, &problem)) {
        reporter.error(Reporter::place(path, problem.mark.line, problem.mark.column) +
                       problem.message);
        return false;
    }
    plan.extraInputs.push_back(path);
    for (const ManifestEntry& entry : manifest.entries) {
        Request request;
        if (!entryRequest(manifest, entry, &request, reporter))
            return false;
        // What the run's options ask of every picture.
        request.quiet = plan.options.quiet;
        request.report = plan.options.report;
        request.source = plan.options.source;
        // A level's command writes its own constants, always there in a manifest.
        if (isTiles(request) || isTiled(request))
            request.constants = plan.options.constants;
        for (const std::string& folder : entry.folders)
            plan.extraInputs.push_back(folder);
        const std::string place =
            Reporter::place(path, entry.patternMark.line, entry.patternMark.column);
        for (const std::string& file : entry.files) {
            Job job{request, place, entry.kind == "font"};
            job.request.picture = file;
            // A folder of block pictures: the folder (whose listing names the blocks) and
            // each block are read.
            std::vector<BlockPicture> blocks;
            std::string unread;
            if (job.font && list_block_files(file, &blocks, &unread))
                for (const BlockPicture& block : blocks)
                    plan.extraInputs.push_back(block.file);
            if (job.font)
                plan.extraInputs.push_back(file);
            plan.jobs.push_back(std::move(job));
        }
    }
    return true;
}

// Names the pictures that are named after their files, and checks that no two define the
// same identifier: the arrays, their constants and the include guards of the headers. Before
// the conversion (counts null) a gint set's elements are not yet counted; after it, counts
// holds each picture's, and their names are checked too.
bool checkNames(Plan& plan, Reporter& reporter, const std::vector<int>* counts = nullptr)
{
    std::unordered_map<std::string, std::size_t> owners;
    const auto claim = [&](const std::string& identifier, std::size_t owner) {
        const auto found = owners.find(identifier);
        // A gint set's own NAME_COUNT is also its constant when NAME is in capitals.
        if (found == owners.end() || found->second == owner) {
            owners.emplace(identifier, owner);
            return true;
        }
        const Job& first = plan.jobs[found->second];
        const Job& second = plan.jobs[owner];
        std::string firstPlace = first.place;
        firstPlace.resize(firstPlace.size() >= 2 ? firstPlace.size() - 2 : 0);
        reporter.error(second.place + display_name(second.request.picture) + ": \"" + identifier +
                       "\" is also defined for " + display_name(first.request.picture) +
                       (firstPlace.empty() ? std::string() : " (" + firstPlace + ")"));
        return false;
    };
    const Request& options = plan.options;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        ConvertSettings& settings = plan.jobs[i].request.settings;
        if (plan.named && settings.name.empty())
            settings.name =
                plan.jobs[i].request.namePrefix + name_from_file(plan.jobs[i].request.picture);
        if (!plan.named)
            continue;
        if (plan.jobs[i].font) {
            FontTextOptions text;
            text.name = settings.name;
            text.target = plan.jobs[i].request.font.target;
            for (const std::string& identifier : font_text_names(text))
                if (!claim(identifier, i))
                    return false;
            if (!options.outputDir.empty() && !claim(guardOf(settings.name + ".h"), i))
                return false;
            continue;
        }
        if (!claim(settings.name, i))
            return false;
        // A level's arrays beyond its map are named by what the map holds; its set is
        // always there.
        if (isTiles(plan.jobs[i].request) || isTiled(plan.jobs[i].request)) {
            if (!claim(settings.name + "_tiles", i))
                return false;
            if (!options.outputDir.empty() && !claim(guardOf(settings.name + ".h"), i))
                return false;
            continue;
        }
        const bool gint = settings.target == Target::Gint;
        for (const std::string& suffix :
             gint ? std::vector<std::string>() : arraySuffixes(settings))
            if (!claim(settings.name + suffix, i))
                return false;
        if (gint)
            for (const std::string& identifier :
                 gintIdentifiers(settings, counts ? (*counts)[i] : -1))
                if (!claim(identifier, i))
                    return false;
        if (settings.kind == Kind::Map && settings.indices.flips &&
            !claim(settings.name + "_flips", i))
            return false;
        for (const std::string& element : plan.jobs[i].request.names)
            if (!claim(constant_prefix(settings.name) + '_' + constant_prefix(element), i))
                return false;
        if (plan.jobs[i].request.compressed) {
            std::vector<std::string> arrays{settings.name};
            for (const std::string& suffix : arraySuffixes(settings))
                arrays.push_back(settings.name + suffix);
            if (settings.kind == Kind::Map && settings.indices.flips)
                arrays.push_back(settings.name + "_flips");
            for (const std::string& array : arrays)
                if (!claim(array + "_packed", i) || !claim(constant_prefix(array) + "_SIZE", i))
                    return false;
        }
        if (options.constants) {
            const std::string prefix = constant_prefix(settings.name) + '_';
            for (const std::string& suffix : constantSuffixes(settings))
                if (!claim(prefix + suffix, i))
                    return false;
        }
        if (!options.outputDir.empty() && !claim(guardOf(settings.name + ".h"), i))
            return false;
    }
    if (plan.named && !options.outputDir.empty())
        return true;
    if (plan.named && !is_standard_output(options.output) && !plan.jobs.empty()) {
        const std::string guard = guardOf(options.output);
        const auto found = owners.find(guard);
        if (found != owners.end()) {
            const Job& owner = plan.jobs[found->second];
            reporter.error(owner.place + display_name(owner.request.picture) + ": \"" + guard +
                           "\" is also the include guard of " + options.output);
            return false;
        }
    }
    return true;
}

// The files an input reads: its path, or the files of a sequence and the folder they are
// found in, or an Aseprite sheet's JSON and its picture.
std::vector<std::string> filesOf(const Input& input)
{
    if (input.frames && !input.sheet && is_sequence_pattern(input.path)) {
        std::vector<std::string> files = sequence_files(input.path);
        const std::size_t slash = input.path.rfind('/');
        files.push_back(slash == std::string::npos ? std::string(".")
                        : slash == 0               ? std::string("/")
                                                   : input.path.substr(0, slash));
        return files;
    }
    std::vector<std::string> files{input.path};
    PngFile json;
    SpriteSheet sheet;
    if (input.sheet && json.read(input.path.c_str()) &&
        read_sprite_sheet(std::string(reinterpret_cast<const char*>(json.data()), json.size()),
                          &sheet)
            .empty())
        files.push_back(sheet_picture_path(input.path, sheet.image));
    return files;
}

Inputs inputsOf(const Plan& plan)
{
    Inputs inputs;
    std::unordered_map<std::string, int> index;
    const auto inputOf = [&](const std::string& path, bool frames, bool colours, bool sheet) {
        // A file read for its frames, or for its colours, is another input than the same
        // file read once into cells.
        const std::string key = std::string(colours ? "colours:" : "") + (frames ? "frames:" : "") +
                                (sheet ? "sheet:" : "") + path;
        const auto found = index.find(key);
        if (found != index.end()) {
            ++inputs.files[std::size_t(found->second)]->uses;
            return found->second;
        }
        const int at = int(inputs.files.size());
        inputs.files.emplace_back(new Input);
        inputs.files.back()->path = path;
        inputs.files.back()->frames = frames;
        inputs.files.back()->colours = colours;
        inputs.files.back()->sheet = sheet;
        inputs.files.back()->uses = 1;
        index.emplace(key, at);
        return at;
    };
    for (const Job& job : plan.jobs) {
        const ConvertSettings& settings = job.request.settings;
        // A font is read by the font's loader, among the plan's other inputs; a Tiled map by
        // the source with its tilesets, not as a picture.
        if (job.font || isTiled(job.request)) {
            inputs.pictureOf.push_back(-1);
            inputs.tilesetOf.push_back(-1);
            continue;
        }
        inputs.pictureOf.push_back(inputOf(job.request.picture, settings.frames,
                                           settings.target == Target::Gint, settings.sheet));
        inputs.tilesetOf.push_back(settings.kind == Kind::Map && !isTiles(job.request)
                                       ? inputOf(job.request.tileset, false, false, false)
                                       : -1);
    }
    return inputs;
}

// ---- Planning the outputs

struct Outputs
{
    std::vector<std::string> headers; // one a picture with --output-dir, else none or -o's
    std::string source;               // with --source: the C file of the definitions
    std::string depfile;              // its text; empty without --depfile
    std::vector<std::string> written; // every file the run writes
    // The depfile's inputs known before the conversion; a Tiled map adds its own after it.
    std::vector<std::string> dependencies;
};

// The headers, the Tiled files and the depfile, known before anything is converted: a name
// that cannot be written (one output named twice, an input overwritten, a name the depfile
// cannot hold) fails the run before any work. False, told, then.
bool planOutputs(const Plan& plan, const Inputs& inputs, Outputs* outputs, Reporter& reporter)
{
    const Request& options = plan.options;
    if (!options.outputDir.empty()) {
        for (const Job& job : plan.jobs)
            outputs->headers.push_back(
                inFolder(options.outputDir, job.request.settings.name + ".h"));
    } else if (!is_standard_output(options.output)) {
        outputs->headers.push_back(options.output);
    }
    outputs->source = options.source;
    std::vector<std::string> targets = outputs->headers;
    if (!outputs->source.empty())
        targets.push_back(outputs->source);
    // The Tiled maps and their tilesets, each written for one picture only. One named as a
    // header is found with the other outputs below.
    std::vector<std::string> written = targets;
    std::unordered_set<std::string> tiledFiles; // absolute, to find one named twice
    for (const Job& job : plan.jobs) {
        if (job.request.tiled.empty() && !isTiles(job.request))
            continue;
        const std::vector<std::string> paths =
            isTiles(job.request) ? tiles_outputs(job.request)
                                 : std::vector<std::string>{
                                       job.request.tiled,
                                       tiled_tileset_path(job.request.tiled, job.request.tileset)};
        for (const std::string& path : paths) {
            if (!tiledFiles.insert(absolute_file_path(path)).second) {
                reporter.error(job.place + path + ": written for more than one picture");
                return false;
            }
            written.push_back(path);
        }
    }
    std::vector<std::string> read = plan.extraInputs;
    for (const auto& input : inputs.files)
        for (const std::string& path : filesOf(*input))
            read.push_back(path);
    if (!options.depfile.empty()) {
        std::vector<std::string> dependencies = plan.extraInputs;
        for (const auto& input : inputs.files)
            if (input->path != "-")
                for (const std::string& path : filesOf(*input))
                    dependencies.push_back(path);
        std::string problem;
        outputs->depfile = depfile_text(targets, dependencies, &problem);
        if (outputs->depfile.empty()) {
            reporter.error(problem);
            return false;
        }
        written.push_back(options.depfile);
        outputs->dependencies = std::move(dependencies);
    }
    const std::string clash = output_clash(written, read);
    if (!clash.empty()) {
        reporter.error(clash);
        return false;
    }
    outputs->written = std::move(written);
    return true;
}

// ---- Converting on the pool

// Calls work(i) for every i below count, on up to threads threads, this one among them.
// The first pieces of work are done alone, and the other threads are started only when the
// rest, at their pace, would take longer than starting them costs: a small sprite converts
// in less time than a thread takes to start.
template <typename Work> void inParallel(std::size_t count, int threads, const Work& work)
{
    threads = int(std::min<std::size_t>(std::size_t(std::max(threads, 1)), count));
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++)
            work(i);
    };
    if (threads > 1 && count > 2) {
        // The first also pays for what runs for the first time (pages of code, libdeflate's
        // look at the processor): the second gives the pace.
        work(next++);
        const auto start = std::chrono::steady_clock::now();
        work(next++);
        const auto took = std::chrono::steady_clock::now() - start;
        constexpr std::chrono::microseconds worthThreads{1000};
        // A thread for each millisecond of the rest, at most: a few milliseconds of work
        // are done sooner by a few threads than by one a core, each costing its start.
        const auto rest = took * (count - 2);
        threads = int(std::min<std::int64_t>(threads, 1 + rest / worthThreads));
    }
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
}

// What became of a job: converted (or not, when an input could not be read).
struct Result
{
    bool converted = false;
    Conversion made;
    TiledLevel tiled;                      // with --tiled: the map to write
    std::vector<std::string> fontWarnings; // a font's: "FILE: what"
    // With --source: the definitions for the C file; made.text then declares them.
    std::string definitions;
    std::vector<std::string> warnings; // about the picture, told unless --quiet
    std::vector<std::string> notes;    // --compress auto's arrays left as they are
    std::vector<std::string> report;   // --report's lines
    std::string hint;                  // a line under the failure's message
    LevelMade level;                   // tiles and tiled: what the command makes
    std::string levelFailure;          // why a level was not made, its place first
};

// Converts a font entry; false when the source declined one of its pictures (or it is a
// TrueType font and there is no renderer).
bool convertFont(const Job& job, const PictureSource& source, TrueTypeRenderer truetype,
                 Result* result)
{
    LoadedFont loaded = load_font(job.request, source, truetype);
    if (loaded.status == exit_declined)
        return false;
    result->converted = true;
    result->made.status = 0;
    std::string error;
    if (loaded.status != exit_ok) {
        result->made.status = 1;
        result->made.message = loaded.error;
    } else if (!font_declaration(loaded.font, job.request, &result->made.text, &error)) {
        result->made.status = 1;
        result->made.message = display_name(job.request.picture) + ": " + error;
    }
    result->fontWarnings = std::move(loaded.warnings);
    return true;
}

// The Tiled map of a converted map.
TiledLevel tiledLevelOf(const Request& request, const Conversion& made, const PictureView& tileset)
{
    TiledLevel level;
    level.tmx = request.tiled;
    level.picture = request.tileset;
    level.pictureWidth = tileset.width();
    level.pictureHeight = tileset.height();
    level.borders = request.settings.borders;
    level.elements = made.elements;
    level.cellWidth = request.settings.width;
    level.cellHeight = request.settings.height;
    level.columns = made.width;
    level.rows = made.height;
    level.layer = request.settings.name.empty() ? std::string("level") : request.settings.name;
    level.indices = made.indices;
    level.flips = made.flips;
    return level;
}

// ---- What is made of a conversion's text

// A piece of a conversion's text: a declaration "static const TYPE NAME[...] = ...;" from
// its first line to the line that ends it, or the lines between declarations.
struct TextBlock
{
    std::string_view text;
    bool declaration = false;
};

std::vector<TextBlock> blocksOf(std::string_view text)
{
    static constexpr std::string_view opening = "static const ";
    std::vector<TextBlock> blocks;
    // Whole lines from at on, up to and including the one the test is true of.
    const auto linesUntil = [text](std::size_t at, auto last) {
        while (at < text.size()) {
            const std::size_t newline = text.find('\n', at);
            const std::size_t end = newline == std::string_view::npos ? text.size() : newline;
            const std::string_view line = text.substr(at, end - at);
            at = end + (newline == std::string_view::npos ? 0 : 1);
            if (last(line))
                break;
        }
        return at;
    };
    for (std::size_t at = 0; at < text.size();) {
        const bool declaration = text.compare(at, opening.size(), opening) == 0;
        // A declaration ends on the first line that ends with "};", other lines before the
        // next declaration.
        const std::size_t end =
            declaration
                ? linesUntil(at,
                             [](std::string_view line) {
                                 return line.size() >= 2 && line.substr(line.size() - 2) == "};";
                             })
                : linesUntil(at, [&](std::string_view line) {
                      const std::size_t next =
                          std::size_t(line.data() - text.data()) + line.size() + 1;
                      return next >= text.size() ||
                             text.compare(next, opening.size(), opening) == 0;
                  });
        blocks.push_back({text.substr(at, end - at), declaration});
        at = end;
    }
    return blocks;
}

// The packed form of every array of the text, NAME_packed[] after #define NAME_SIZE, each
// by the job's compression; with auto, an array that packs no smaller stays as it was.
// False, with the failure in result->made, when an array cannot be packed as asked.
bool packArrays(const Request& request, Result* result)
{
    Conversion& made = result->made;
    const std::vector<TextBlock> blocks = blocksOf(made.text);
    core::ParsedText parsed;
    core::ParseError error;
    std::size_t declarations = 0;
    for (const TextBlock& block : blocks)
        declarations += block.declaration ? 1 : 0;
    if (!core::parse_declarations(made.text, &parsed, &error) ||
        parsed.arrays.size() != declarations) {
        made.status = 1;
        made.message = "--compress: this text has no arrays to pack";
        return false;
    }
    const ConvertSettings& settings = request.settings;
    ArrayFormat format;
    format.spaces = settings.kind != Kind::Image || settings.form.spaces;
    format.wrap = settings.kind == Kind::Image && settings.form.wrap;
    format.hex = settings.form.hex;
    std::string text;
    std::size_t next = 0;
    for (const TextBlock& block : blocks) {
        if (!block.declaration) {
            text.append(block.text);
            continue;
        }
        const core::ParsedArray& array = parsed.arrays[next++];
        const std::size_t raw = array.bytes.size();
        const std::optional<Packed> packed = pack(request.compression, array.bytes.data(), raw);
        const std::string rawSize = std::to_string(raw) + " bytes";
        if (!packed) {
            if (request.compression != Compression::Auto) {
                made.status = 1;
                made.message = array.name + ": " + rawSize + " that " +
                               compressionName(request.compression) + " cannot pack";
                return false;
            }
            text.append(block.text);
            result->notes.push_back(array.name + ": neither rle nor lzss packs its " +
                                    (raw == 1 ? std::string("1 byte") : rawSize) +
                                    " smaller: written as it is");
            result->report.push_back(array.name + ": " + rawSize + ", not packed");
            continue;
        }
        const std::string declaration = core::array_declaration(
            packed->bytes.data(), int(packed->bytes.size()), array.name + "_packed", format);
        if (declaration.empty()) {
            made.status = 1;
            made.message = array.name + ": the packed text is too long";
            return false;
        }
        text += "#define " + constant_prefix(array.name) + "_SIZE " + std::to_string(raw) + "\n";
        text += declaration;
        result->report.push_back(array.name + ": " + rawSize + ", packed " +
                                 std::to_string(packed->bytes.size()) + " (" +
                                 compressionName(packed->method) + ")");
    }
    made.text = std::move(text);
    return true;
}

// --report without --compress: each array's size as it is written.
void reportArrays(Result* result)
{
    core::ParsedText parsed;
    core::ParseError error;
    if (!core::parse_declarations(result->made.text, &parsed, &error))
        return;
    for (const core::ParsedArray& array : parsed.arrays)
        result->report.push_back(array.name + ": " + std::to_string(array.bytes.size()) +
                                 " bytes, not packed");
}

// With --source: each declaration becomes a definition for the C file, and an extern
// declaration of it stays in the text with the lines between (the #define lines).
void splitDefinitions(Result* result)
{
    std::string declared;
    for (const TextBlock& block : blocksOf(result->made.text)) {
        if (!block.declaration) {
            declared.append(block.text);
            continue;
        }
        // "static const TYPE NAME[N] = {" gives "extern const TYPE NAME[N];".
        const std::string_view definition = block.text.substr(std::strlen("static "));
        declared.append("extern ")
            .append(definition.substr(0, definition.find(" = ")))
            .append(";\n");
        result->definitions.append(definition);
    }
    result->made.text = std::move(declared);
}

// ---- Warnings about the picture

bool hasTransparentPixels(const PictureView& picture)
{
    if (!picture.hasAlpha())
        return false;
    std::vector<std::uint16_t> cells(std::size_t(std::max(picture.width(), 0)));
    for (int y = 0; y < picture.height(); ++y) {
        picture.cells(y, cells.data());
        for (const std::uint16_t cell : cells)
            if ((cell & picture_opaque) == 0)
                return true;
    }
    return false;
}

// Whether the PNG file can hold a transparent pixel at all: a colour type with alpha, or a
// tRNS chunk before the image data in its first 4 KiB. Only such files are read again for
// the warning; one whose tRNS comes later goes untold.
bool pngMayBeTransparent(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    unsigned char head[4096];
    const std::size_t size = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    if (size < 33)
        return false;
    if (head[25] == 4 || head[25] == 6)
        return true;
    const std::string_view bytes(reinterpret_cast<const char*>(head), size);
    const std::size_t trns = bytes.find("tRNS");
    return trns != std::string_view::npos && trns < bytes.find("IDAT");
}

std::string plural(std::int64_t count, const char* one, const char* many)
{
    return std::to_string(count) + ' ' + (count == 1 ? one : many);
}

// The pixels of a set's picture at the right and the bottom that no element takes.
std::string leftOverWarning(const ConvertSettings& settings, int width, int height)
{
    const TilesetGrid grid =
        tileset_grid(width, height, settings.width, settings.height, settings.borders);
    if (grid.columns <= 0 || grid.rows <= 0)
        return std::string();
    const std::int64_t border = settings.borders == NoBorders ? 0 : 1;
    // A separation has no line after the last element, full borders one.
    const std::int64_t trailing = settings.borders == FullBorders ? 1 : 0;
    const std::int64_t columns =
        width - (grid.origin + grid.columns * grid.pitchX - border + trailing);
    const std::int64_t rows = height - (grid.origin + grid.rows * grid.pitchY - border + trailing);
    if (columns <= 0 && rows <= 0)
        return std::string();
    std::string left;
    if (columns > 0)
        left = plural(columns, "column", "columns") + " at the right";
    if (rows > 0)
        left += (left.empty() ? "" : " and ") + plural(rows, "row", "rows") + " at the bottom";
    const bool one = (columns > 0) != (rows > 0) && std::max(columns, rows) == 1;
    return std::to_string(width) + " x " + std::to_string(height) + " is not whole " +
           std::to_string(settings.width) + " x " + std::to_string(settings.height) +
           " elements: " + left + (one ? " is" : " are") + " left out";
}

// Whether the picture has ink but no dark line along its top, as full borders begin. A
// blank picture has nothing to cut either way.
bool lacksBorderLine(const PictureView& picture, const PictureRules& rules)
{
    const BitPlane plane = tuned_plane(picture, rules);
    const bool ink = std::any_of(plane.bits.begin(), plane.bits.end(),
                                 [](unsigned char byte) { return byte != 0; });
    for (int x = 0; x < plane.width; ++x)
        if (!plane.bit(x, 0))
            return ink;
    return false;
}

// The warnings about an image's or a set's picture that the text is written all the same.
void lookAtPicture(const Request& request, bool fromManifest,
                   const std::vector<const PictureView*>& pictures, Result* result)
{
    const ConvertSettings& settings = request.settings;
    if (pictures.empty() || settings.kind == Kind::Map || settings.target == Target::Gint)
        return;
    const std::string name = array_name(settings);
    // Too small for an element inside full borders, but not for one without: no lines.
    if (result->made.status == 1) {
        const PictureView& picture = *pictures.front();
        if (settings.kind == Kind::Set && settings.borders == FullBorders &&
            result->made.message == "Empty set." && picture.width() >= settings.width &&
            picture.height() >= settings.height && lacksBorderLine(picture, settings.rules))
            result->hint = "(--borders full expects 1-pixel lines between elements; try "
                           "--borders none)";
        return;
    }
    // Transparency is told of a manifest's pictures, which go to the game unseen; on the
    // command line the text itself shows the mask, or its absence.
    if (!fromManifest) {
        if (settings.kind == Kind::Set) {
            const std::string left =
                leftOverWarning(settings, pictures.front()->width(), pictures.front()->height());
            if (!left.empty())
                result->warnings.push_back(left);
        }
        return;
    }
    const bool transparent =
        std::any_of(pictures.begin(), pictures.end(),
                    [](const PictureView* picture) { return hasTransparentPixels(*picture); });
    if (transparent && !settings.rules.mask)
        result->warnings.push_back("has transparent pixels: --mask writes " + name + "_mask");
    if (!transparent && settings.rules.mask)
        result->warnings.push_back("--mask on a picture without transparent pixels: " + name +
                                   "_mask masks nothing");
    if (settings.kind == Kind::Set) {
        const std::string left =
            leftOverWarning(settings, pictures.front()->width(), pictures.front()->height());
        if (!left.empty())
            result->warnings.push_back(left);
    }
}

// The enum of a set's element names after the set. False, with the failure in result->made,
// for a count that is not the elements'.
bool nameElements(const Request& request, Result* result)
{
    Conversion& made = result->made;
    if (int(request.names.size()) != made.count) {
        made.status = 1;
        made.message = "--names gives " + std::to_string(request.names.size()) + " names for " +
                       std::to_string(made.count) + " elements";
        made.text.clear();
        return false;
    }
    const std::string name = array_name(request.settings);
    const std::string prefix = constant_prefix(name) + '_';
    // The set's own constants keep their names.
    for (const std::string& element : request.names)
        for (const char* constant : {"WIDTH", "HEIGHT", "COUNT", "PAGES", "SIZE"})
            if (constant_prefix(element) == constant) {
                made.status = 1;
                made.message =
                    "--names " + element + ": " + prefix + constant + " is a constant of the set";
                made.text.clear();
                return false;
            }
    std::string text = "enum " + name + "_id {";
    for (std::size_t i = 0; i < request.names.size(); ++i)
        text += (i == 0 ? " " : ", ") + prefix + constant_prefix(request.names[i]);
    made.text += text + " };\n";
    return true;
}

// What the job makes of its text once converted: the warnings' look at the picture, the
// packing and the split for --source.
void finishJob(const Job& job, const std::vector<const PictureView*>& pictures, Result* result)
{
    const Request& request = job.request;
    if (!request.quiet)
        lookAtPicture(request, !job.place.empty(), pictures, result);
    if (result->made.status == 1)
        return;
    if (request.compressed) {
        if (!packArrays(request, result))
            return;
    } else if (request.report) {
        reportArrays(result);
    }
    // The enum comes after the arrays, packed or not.
    if (!request.names.empty() && !nameElements(request, result))
        return;
    if (!request.source.empty()) {
        if (request.settings.target == Target::Gint) {
            result->made.status = 1;
            result->made.message = "--source and --target gint: one or the other";
            return;
        }
        splitDefinitions(result);
    }
}

// Converts one job from its inputs, read through the source. False when the source declined.
bool convertJob(const Job& job, Input& picture, Input* tileset, const PictureSource& source,
                Result* result)
{
    const Request& request = job.request;
    if (isTiled(request)) {
        const SourceAnswer answer =
            source.readTiledMap(request, &result->level, &result->levelFailure);
        if (answer == SourceAnswer::Declined)
            return false;
        result->converted = answer == SourceAnswer::Loaded;
        result->made.status = 0;
        return true;
    }
    // An image of a PNG file that the PNG road takes needs no picture.
    if (png_road_takes(request)) {
        OwnedRecord<Image> ml, variant;
        PngSize size{0, 0};
        const bool variantAsked = request.settings.variant;
        if (encode_png_file(request.picture.c_str(), &ml, variantAsked ? &variant : nullptr,
                            &size) == 0) {
            result->made = convert_image_record(request.settings, variantAsked ? variant : ml,
                                                size.width, size.height);
            result->converted = true;
            // The road reads no cells: a file that may hold transparency is read for them.
            Picture cells;
            const bool look = !request.quiet && pngMayBeTransparent(request.picture) &&
                              png_file_cells(request.picture.c_str(), &cells) == 0;
            const PictureCells view(cells);
            finishJob(job,
                      look ? std::vector<const PictureView*>{&view}
                           : std::vector<const PictureView*>{},
                      result);
            return true;
        }
    }
    // A gint image too large for its header is refused from the file's header, unread.
    int width = 0, height = 0;
    if (request.settings.target == Target::Gint && request.settings.kind == Kind::Image &&
        source.headerSize(request.picture, &width, &height)) {
        const std::string problem = gint_size_problem(width, height);
        if (!problem.empty()) {
            result->made.message = problem;
            result->converted = true;
            return true;
        }
    }
    // The same file may be both picture and tileset.
    std::unique_lock<std::mutex> pictureLock(picture.lock, std::defer_lock);
    std::unique_lock<std::mutex> tilesetLock;
    if (tileset && tileset != &picture) {
        tilesetLock = std::unique_lock<std::mutex>(tileset->lock, std::defer_lock);
        std::lock(pictureLock, tilesetLock);
    } else {
        pictureLock.lock();
    }
    const bool havePicture = picture.acquire(source);
    const bool haveTileset = !tileset || tileset->acquire(source);
    if (picture.answer == SourceAnswer::Declined ||
        (tileset && tileset->answer == SourceAnswer::Declined))
        return false;
    if (!havePicture || !haveTileset)
        return true;
    if (isTiles(request)) {
        result->converted =
            make_tiles(request, *picture.views.front(), &result->level, &result->levelFailure);
        result->made.status = 0;
        return true;
    }
    if (picture.colours) {
        std::vector<const GintPictureView*> pictures;
        for (const auto& view : picture.colourViews)
            pictures.push_back(view.get());
        result->made = convert_gint(request.settings, pictures);
        result->converted = true;
        finishJob(job, {}, result);
        return true;
    }
    const PictureView* tiles = tileset ? tileset->views.front().get() : nullptr;
    std::vector<const PictureView*> pictures;
    for (const auto& view : picture.views)
        pictures.push_back(view.get());
    if (picture.frames) {
        result->made = convert_frames(request.settings, pictures, picture.timing);
    } else {
        result->made = convert_picture(request.settings, *picture.views.front(), tiles,
                                       !request.tiled.empty());
    }
    result->converted = true;
    if (!request.tiled.empty() && tiles && result->made.status != 1)
        result->tiled = tiledLevelOf(request, result->made, *tiles);
    finishJob(job, pictures, result);
    return true;
}

// Converts every job on the pool. False when the source declined an input: then the rest
// is left undone.
bool convertAll(const Plan& plan, Inputs& inputs, const PictureSource& source,
                TrueTypeRenderer truetype, std::vector<Result>* results)
{
    const std::vector<Job>& jobs = plan.jobs;
    // The largest files first, so that no thread is left with a large one at the end.
    std::vector<std::size_t> order(jobs.size());
    std::vector<long long> sizes(jobs.size(), 0);
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        order[i] = i;
        struct stat info;
        if (::stat(jobs[i].request.picture.c_str(), &info) == 0)
            sizes[i] = info.st_size;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&sizes](std::size_t a, std::size_t b) { return sizes[a] > sizes[b]; });

    results->resize(jobs.size());
    const int threads =
        plan.options.jobs > 0 ? plan.options.jobs : int(std::thread::hardware_concurrency());
    std::atomic<bool> declined{false};
    inParallel(jobs.size(), threads, [&](std::size_t at) {
        const std::size_t i = order[at];
        if (jobs[i].font) {
            if (!declined && !convertFont(jobs[i], source, truetype, &(*results)[i]))
                declined = true;
            return;
        }
        if (inputs.pictureOf[i] < 0) {
            // A Tiled map, read whole by the source.
            Input none;
            if (!declined && !convertJob(jobs[i], none, nullptr, source, &(*results)[i]))
                declined = true;
            return;
        }
        Input& picture = *inputs.files[std::size_t(inputs.pictureOf[i])];
        Input* tileset = inputs.tilesetOf[i] >= 0
                             ? inputs.files[std::size_t(inputs.tilesetOf[i])].get()
                             : nullptr;
        if (!declined && !convertJob(jobs[i], picture, tileset, source, &(*results)[i]))
            declined = true;
        picture.release();
        if (tileset)
            tileset->release();
    });
    return !declined;
}

// Tells the failures, in the order of the pictures: a file that cannot be read is named once.
// False when there was any.
bool tellFailures(const Plan& plan, const Inputs& inputs, const std::vector<Result>& results,
                  Reporter& reporter)
{
    bool failed = false;
    std::vector<bool> told(inputs.files.size(), false);
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const Result& result = results[i];
        const Job& job = plan.jobs[i];
        if (!result.levelFailure.empty()) {
            reporter.error(job.place + result.levelFailure);
            failed = true;
        } else if (!result.converted) {
            for (const int index : {inputs.pictureOf[i], inputs.tilesetOf[i]}) {
                if (index < 0)
                    continue;
                const Input& input = *inputs.files[std::size_t(index)];
                if (input.problem.empty() || told[std::size_t(index)])
                    continue;
                told[std::size_t(index)] = true;
                reporter.error(job.place + display_name(input.path) + ": " + input.problem);
            }
            failed = true;
        } else if (result.made.status == 1 && job.font) {
            reporter.error(job.place + result.made.message);
            failed = true;
        } else if (result.made.status == 1) {
            const std::string& subject =
                result.made.tilesetAtFault ? job.request.tileset : job.request.picture;
            reporter.error(job.place + display_name(subject) + ": " + result.made.message);
            if (!result.hint.empty())
                reporter.plain(result.hint);
            failed = true;
        }
    }
    return !failed;
}

// ---- Writing

// Adds text to a header's pieces: small texts are joined into pieces of up to 64 KiB, each
// written at once, and a large one is kept as it is, never copied.
void appendPiece(std::vector<std::string>* pieces, std::string text)
{
    constexpr std::size_t joined = 64 * 1024;
    if (!pieces->empty() && pieces->back().size() + text.size() <= joined)
        pieces->back() += text;
    else
        pieces->push_back(std::move(text));
}

// What the Tiled maps were read from, known once they are: no output may be one of them,
// and the depfile names them too (*depfile is made again then). False, told, on a clash.
bool finishLevelOutputs(const Plan& plan, const Outputs& outputs,
                        const std::vector<Result>& results, std::string* depfile,
                        Reporter& reporter)
{
    std::vector<std::string> levelInputs;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i)
        if (isTiled(plan.jobs[i].request))
            levelInputs.insert(levelInputs.end(), results[i].level.inputs.begin(),
                               results[i].level.inputs.end());
    if (levelInputs.empty())
        return true;
    const std::string clash = output_clash(outputs.written, levelInputs);
    if (!clash.empty()) {
        reporter.error(clash);
        return false;
    }
    if (plan.options.depfile.empty())
        return true;
    std::vector<std::string> dependencies = outputs.dependencies;
    dependencies.insert(dependencies.end(), levelInputs.begin(), levelInputs.end());
    std::string problem;
    *depfile = depfile_text(outputs.headers, dependencies, &problem);
    if (depfile->empty()) {
        reporter.error(problem);
        return false;
    }
    return true;
}

// Writes every output of the run together: all of them or none. False, told, on failure.
bool writeAll(const Plan& plan, const Outputs& outputs, std::vector<Result>& results,
              Reporter& reporter)
{
    const Request& options = plan.options;
    const std::vector<Job>& jobs = plan.jobs;
    std::vector<OutputText> writes;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const Request& request = jobs[i].request;
        if (isTiles(request) || isTiled(request))
            writes.insert(writes.end(), results[i].level.files.begin(),
                          results[i].level.files.end());
        else if (!request.tiled.empty())
            for (const TiledFile& file : tiled_level_files(results[i].tiled))
                writes.push_back({file.path, text_source(file.text)});
    }
    std::string depfile = outputs.depfile;
    if (!finishLevelOutputs(plan, outputs, results, &depfile, reporter))
        return false;

    // The text of each picture: its constants, then its declaration; a level's, as its
    // command makes it.
    const auto appendText = [&](std::vector<std::string>* pieces, std::size_t i) {
        if (isTiles(jobs[i].request) || isTiled(jobs[i].request)) {
            for (const std::string& piece : results[i].level.pieces)
                appendPiece(pieces, piece);
            return;
        }
        const ConvertSettings& settings = jobs[i].request.settings;
        if (options.constants && !jobs[i].font) // a font's text has its own
            appendPiece(pieces, constantsOf(array_name(settings), settings, results[i].made));
        // Moved, not copied: a large picture's text is tens of megabytes.
        appendPiece(pieces, std::move(results[i].made.text));
    };
    // The preambles of the pictures from first to last, each once, and a blank line after.
    const auto appendPreambles = [&](std::vector<std::string>* pieces, std::size_t first,
                                     std::size_t last) {
        std::string preambles;
        for (std::size_t i = first; i < last; ++i) {
            const std::string& preamble = results[i].made.preamble;
            if (!preamble.empty() && preambles.find(preamble) == std::string::npos)
                preambles += preamble;
        }
        if (!preambles.empty())
            appendPiece(pieces, preambles + "\n");
    };
    const auto guardPieces = [](std::vector<std::string>* pieces, const std::string& path,
                                const auto& body) {
        const std::string guard = guardOf(path);
        appendPiece(pieces, "#ifndef " + guard + "\n#define " + guard + "\n\n");
        body();
        appendPiece(pieces, "\n#endif /* " + guard + " */\n");
    };
    // One text a header, each held until all are written.
    std::vector<std::vector<std::string>> texts;
    if (!options.outputDir.empty()) {
        if (!makeFolders(options.outputDir)) {
            reporter.error(options.outputDir + ": cannot make the folder");
            return false;
        }
        texts.resize(jobs.size());
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            guardPieces(&texts[i], outputs.headers[i], [&] {
                appendPreambles(&texts[i], i, i + 1);
                appendText(&texts[i], i);
            });
            writes.push_back({outputs.headers[i], pieces_source(texts[i])});
        }
    } else {
        texts.resize(1);
        std::vector<std::string>& pieces = texts[0];
        const auto body = [&] {
            appendPreambles(&pieces, 0, jobs.size());
            for (std::size_t i = 0; i < jobs.size(); ++i) {
                if (plan.named && i > 0)
                    appendPiece(&pieces, "\n");
                appendText(&pieces, i);
            }
        };
        if (plan.named && !outputs.headers.empty())
            guardPieces(&pieces, outputs.headers.front(), body);
        else
            body();
        writes.push_back({options.output, pieces_source(pieces)});
    }
    // The C file: the header, then every definition in the header's order.
    std::vector<std::string> definitions;
    if (!outputs.source.empty()) {
        appendPiece(&definitions, "#include \"" + baseName(options.output) + "\"\n");
        for (std::size_t i = 0; i < jobs.size(); ++i)
            appendPiece(&definitions, "\n" + results[i].definitions);
        writes.push_back({outputs.source, pieces_source(definitions)});
    }
    if (!options.depfile.empty())
        writes.push_back({options.depfile, text_source(depfile)});
    std::string problem;
    if (write_outputs(writes, &problem, options.sync) == WriteOutcome::Failed) {
        reporter.error(problem);
        return false;
    }
    return true;
}

// Tells the warnings of what was written all the same: maps with unmatched cells or indices
// that wrap, ml16 pictures that are not 16 x 16 (a map's warning is about its tileset).
// Returns the run's status.
int tellWarnings(const Plan& plan, const std::vector<Result>& results, Reporter& reporter)
{
    int status = exit_ok;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const Conversion& made = results[i].made;
        const Job& job = plan.jobs[i];
        for (const std::string& warning : results[i].fontWarnings)
            reporter.warning(job.place + warning);
        for (const std::string& warning : results[i].level.warnings)
            reporter.warning(job.place + warning);
        const std::string& warned =
            job.request.settings.kind == Kind::Map ? job.request.tileset : job.request.picture;
        if (!made.warning.empty() && !plan.options.quiet)
            reporter.warning(job.place + display_name(warned) + ": " + made.warning);
        for (const std::string& warning : results[i].warnings)
            reporter.warning(job.place + display_name(job.request.picture) + ": " + warning);
        if (!plan.options.quiet)
            for (const std::string& note : results[i].notes)
                reporter.note(job.place + display_name(job.request.picture) + ": " + note);
        if (job.request.report)
            for (const std::string& line : results[i].report)
                reporter.plain(line);
        if (made.status != 2)
            continue;
        if (!plan.options.acceptUnmatched && !job.request.acceptUnmatched)
            status = exit_unmatched;
        reporter.warning(job.place + display_name(job.request.picture) + ": " + made.message);
        for (const MapCell& cell : made.unmatchedCells)
            reporter.plain("  row " + std::to_string(cell.row) + ", column " +
                           std::to_string(cell.column));
        if (made.unmatched > int(made.unmatchedCells.size()))
            reporter.plain("  ... and " +
                           std::to_string(made.unmatched - int(made.unmatchedCells.size())) +
                           " more");
    }
    return status;
}

} // namespace

int run_conversion(const Request& request, const PictureSource& pictures, Reporter& reporter,
                   TrueTypeRenderer truetype)
{
    Plan plan;
    plan.options = request;
    if (request.manifest.empty())
        addPictures(plan, request);
    else if (!addManifest(plan, request.manifest, reporter))
        return exit_failed;
    if (!checkNames(plan, reporter))
        return exit_failed;
    // A Tiled map is read through Qt: a source that reads none hands the run on untouched.
    if (!pictures.readsTiledMaps() &&
        std::any_of(plan.jobs.begin(), plan.jobs.end(),
                    [](const Job& job) { return isTiled(job.request); }))
        return exit_declined;
    Inputs inputs = inputsOf(plan);
    Outputs outputs;
    if (!planOutputs(plan, inputs, &outputs, reporter))
        return exit_failed;
    std::vector<Result> results;
    if (!convertAll(plan, inputs, pictures, truetype, &results))
        return exit_declined;
    if (!tellFailures(plan, inputs, results, reporter))
        return exit_failed;
    // The names of what is known only now: a gint set's elements.
    std::vector<int> counts;
    for (const Result& result : results)
        counts.push_back(result.made.count);
    if (!checkNames(plan, reporter, &counts) || !writeAll(plan, outputs, results, reporter))
        return exit_failed;
    return tellWarnings(plan, results, reporter);
}
