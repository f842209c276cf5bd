/*
 * Runs CommandLine on a whole command line or on a single manifest key, and flattens the request
 * that results into strings. fieldsOf is the one place where a request becomes text, shared by
 * old_parse and old_apply_key, so both report the same fields in the same order. Each call builds
 * its own parser or request, and nothing carries over to the next.
 */
#include "oldparser.h"

#include "CommandLine.h"

namespace {

QString yes(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

// Enums are written as their numbers, lists are joined with a bar, and a size of 8 by 16 reads
// size=8x16. A new field must be added on the comparing side too, in the same place. The extended
// and pngRoad lines are answers computed from the request, so they compare behaviour as well as
// stored values.
QStringList fieldsOf(const CommandLine::Request& request)
{
    const Converter::Settings& s = request.settings;
    return {
        "command=" + request.command,
        "picture=" + request.picture,
        "pictures=" + request.pictures.join(QLatin1Char('|')),
        "tileset=" + request.tileset,
        "output=" + request.output,
        "outputDir=" + request.outputDir,
        "depfile=" + request.depfile,
        "manifest=" + request.manifest,
        "tiled=" + request.tiled,
        "tilesetOut=" + request.tilesetOut,
        "tileProperty=" + request.tileProperty,
        "jobs=" + QString::number(request.jobs),
        "scale=" + QString::number(request.scale),
        "constants=" + yes(request.constants),
        "acceptUnmatched=" + yes(request.acceptUnmatched),
        "sync=" + yes(request.sync),
        "layoutGiven=" + yes(request.layoutGiven),
        "given=" + request.given.join(QLatin1Char('|')),
        "kind=" + QString::number(int(s.kind)),
        "name=" + s.name,
        "variant=" + yes(s.variant),
        "spaces=" + yes(s.spaces),
        "wrap=" + yes(s.wrap),
        "hex=" + yes(s.hex),
        "size=" + QString::number(s.width) + 'x' + QString::number(s.height),
        "borders=" + QString::number(int(s.borders)),
        "layout=" + QString::number(int(s.layout)),
        "mask=" + yes(s.mask),
        "polarity=" + QString::number(int(s.polarity)),
        "gray=" + yes(s.gray),
        "threshold=" + QString::number(s.threshold),
        "invert=" + yes(s.invert),
        "dither=" + QString::number(int(s.dither)),
        "frames=" + yes(s.frames),
        "flips=" + yes(s.flips),
        "indexBytes=" + QString::number(s.indexBytes),
        "empty=" + QString::number(s.empty),
        "extended=" + yes(s.extended()),
        "pngRoadTakes=" + yes(CommandLine::pngRoadTakes(request)),
        "pngRoadRuns=" + yes(CommandLine::pngRoadRuns(request)),
    };
}

} // namespace

OldParse old_parse(const QStringList& arguments)
{
    CommandLine line;
    OldParse parsed;
    // parse has to run first, since the error, text, hint and request are all read from the same
    // object afterwards.
    parsed.result = int(line.parse(arguments));
    parsed.text = parsed.result == CommandLine::BadUsage ? line.error() : line.text();
    parsed.hint = line.hint();
    // For help or a refusal the fields stay empty, so a half-filled request is never compared.
    if (parsed.result == CommandLine::Convert)
        parsed.fields = fieldsOf(line.request());
    return parsed;
}

OldKey old_apply_key(int kind, const QString& key, const QString& value)
{
    CommandLine::Request request;
    // The kind is also set in the request, because fieldsOf reports it from there. The number is
    // cast unchecked and must be a valid Converter::Kind.
    request.settings.kind = Converter::Kind(kind);
    OldKey applied;
    applied.problem = CommandLine::applyKey(Converter::Kind(kind), key, value, &request);
    // Taken even when applyKey reports a problem, so the state after a refused key can be compared
    // too.
    applied.fields = fieldsOf(request);
    return applied;
}

QString old_missing_key(int kind, const QStringList& given)
{
    return CommandLine::missingKey(Converter::Kind(kind), given);
}
