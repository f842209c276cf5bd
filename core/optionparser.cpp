#include "optionparser.h"

#include "fullwrite.h"
#include "helptext.h"
#include "reporter.h"

namespace {

// The row of the option that name (a short or a long one) names among those that commands
// take, or -1.
int rowNamed(std::string_view name, unsigned commands)
{
    for (std::size_t i = 0; i < option_count; ++i) {
        const OptionRow& option = option_rows[i];
        if (!(option.takenBy & commands))
            continue;
        if (name == option.longName ||
            (option.shortName != 0 && name.size() == 1 && name[0] == option.shortName))
            return int(i);
    }
    return -1;
}

// Bytes of the character that starts at text[at]: a compacted word is taken a character at a
// time, as Qt took it once decoded (a broken byte is a character of its own).
std::size_t characterSize(const std::string& text, std::size_t at)
{
    bool valid = false;
    return utf8_character(text, at, &valid);
}

class Walk
{
  public:
    Walk(const std::vector<std::string>& arguments, unsigned commands, OptionScan* scan)
        : arguments(arguments), commands(commands), scan(*scan)
    {
    }

    void run()
    {
        bool onlyPositional = false;
        for (next = 0; next < arguments.size(); ++next) {
            const std::string& argument = arguments[next];
            if (onlyPositional || argument.empty() || argument[0] != '-' || argument == "-")
                scan.positional.push_back(argument);
            else if (argument == "--")
                onlyPositional = true;
            else if (argument[1] == '-')
                longOption(argument);
            else
                shortOptions(argument);
        }
    }

  private:
    // The row of name when it is an option, noted as found; else -1, noted as unknown.
    int found(const std::string& name)
    {
        const int row = rowNamed(name, commands);
        if (row < 0) {
            scan.unknown.push_back(name);
            scan.failed = true;
        } else {
            scan.found[std::size_t(row)] = true;
        }
        return row;
    }

    // "--name", "--name=value"; a value-taking option without "=" takes the next argument.
    void longOption(const std::string& argument)
    {
        const std::size_t assign = argument.find('=');
        const int row =
            found(argument.substr(2, assign == std::string::npos ? std::string::npos : assign - 2));
        if (row >= 0)
            takeValue(row, argument);
    }

    // "-abc": one option a character; the first that takes a value takes the rest of the
    // word (less one leading "="), or the next argument when nothing is left.
    void shortOptions(const std::string& argument)
    {
        int row = -1;
        for (std::size_t at = 1; at < argument.size();) {
            const std::size_t size = characterSize(argument, at);
            if (size == 4) {
                // Qt took a character beyond 16 bits as two halves, each an unknown option
                // that the locale's encoding prints as "?".
                found("?");
                found("?");
                row = -1;
                at += size;
                continue;
            }
            row = found(argument.substr(at, size));
            at += size;
            if (row < 0)
                continue;
            if (option_rows[row].value) {
                if (at < argument.size()) {
                    if (argument[at] == '=')
                        ++at;
                    scan.values[std::size_t(row)].push_back(argument.substr(at));
                    return;
                }
                break;
            }
            if (at < argument.size() && argument[at] == '=')
                break;
        }
        if (row >= 0)
            takeValue(row, argument);
    }

    // The value of the option of row in argument after its first "=", or in the next
    // argument; a flag given a value is an error.
    void takeValue(int row, const std::string& argument)
    {
        const std::size_t assign = argument.find('=');
        if (!option_rows[row].value) {
            if (assign != std::string::npos)
                fail("Unexpected value after '" + argument.substr(0, assign) + "'.");
            return;
        }
        if (assign != std::string::npos) {
            scan.values[std::size_t(row)].push_back(argument.substr(assign + 1));
        } else if (++next < arguments.size()) {
            scan.values[std::size_t(row)].push_back(arguments[next]);
        } else {
            fail("Missing value after '" + argument + "'.");
        }
    }

    void fail(std::string text)
    {
        scan.problem = std::move(text);
        scan.failed = true;
    }

    const std::vector<std::string>& arguments;
    const unsigned commands;
    OptionScan& scan;
    std::size_t next = 0;
};

ParsedArguments refuse(std::string text, std::string_view command)
{
    ParsedArguments parsed;
    parsed.result = Parsed::BadUsage;
    parsed.text = std::move(text);
    parsed.hint = usage_hint(command);
    return parsed;
}

ParsedArguments printed(std::string text)
{
    ParsedArguments parsed;
    parsed.result = Parsed::PrintText;
    parsed.text = std::move(text);
    return parsed;
}

const OptionRow& row(const char* longName)
{
    return *find_option(longName);
}

// The request of a command's arguments, once they walked without error.
ParsedArguments requestOf(const CommandRow& command, const OptionScan& scan)
{
    const std::string name = command_name(command);
    std::string argument = command.argument;
    if (argument.size() > 3 && argument.compare(argument.size() - 3, 3, "...") == 0)
        argument.resize(argument.size() - 3);
    const std::size_t given = scan.positional.size() - 1;
    // A preview of a text in a font has no picture.
    const bool textPreview = command.bit == PreviewCommand && scan.isSet(row("font"));
    if (given < 1 && !textPreview)
        return refuse("missing " + argument, name);
    if (!(command.bit & AnyCommand) && given > 1)
        return refuse("one " + argument + " expected, " + std::to_string(given) + " given", name);

    ParsedArguments parsed;
    Request& request = parsed.request;
    request.command = name;
    request.settings.kind = command.kind;
    if (command.bit == ManifestCommand) {
        request.manifest = scan.positional[1];
    } else {
        request.pictures.assign(scan.positional.begin() + 1, scan.positional.end());
        if (!request.pictures.empty())
            request.picture = request.pictures.front();
    }
    for (std::size_t i = 0; i < option_count; ++i) {
        const OptionRow& option = option_rows[i];
        if (!(option.takenBy & command.bit) || !option.apply)
            continue;
        if (!scan.found[i]) {
            if (option.requiredBy & command.bit)
                return refuse(name + " needs " + option_spelling(option) + ' ' + option.value,
                              name);
            continue;
        }
        request.given.push_back(option.longName);
        // A value named "NAME..." may be given many times, each value applied in order; of
        // any other option the last one given counts.
        const std::string_view valueName = option.value ? option.value : "";
        const bool repeatable =
            valueName.size() > 3 && valueName.compare(valueName.size() - 3, 3, "...") == 0;
        const std::vector<std::string> last = {option.value ? scan.values[i].back()
                                                            : std::string()};
        for (const std::string& value : repeatable ? scan.values[i] : last) {
            const std::string wrong = option.apply(value, &request);
            if (!wrong.empty())
                return refuse(wrong, name);
        }
    }
    const std::string problem = request_problem(command, request);
    if (!problem.empty())
        return refuse(problem, name);
    parsed.result = Parsed::Convert;
    return parsed;
}

} // namespace

bool OptionScan::isSet(const OptionRow& option) const
{
    return found[std::size_t(&option - option_rows)];
}

std::string OptionScan::value(const OptionRow& option) const
{
    const std::vector<std::string>& given = values[std::size_t(&option - option_rows)];
    return given.empty() ? std::string() : given.back();
}

std::string OptionScan::errorText() const
{
    if (!problem.empty())
        return problem;
    if (unknown.size() == 1)
        return "Unknown option '" + unknown.front() + "'.";
    if (unknown.empty())
        return std::string();
    std::string text = "Unknown options: ";
    for (std::size_t i = 0; i < unknown.size(); ++i)
        text.append(i > 0 ? ", " : "").append(unknown[i]);
    return text + '.';
}

OptionScan scan_options(const std::vector<std::string>& arguments, unsigned commands)
{
    OptionScan scan;
    scan.values.resize(option_count);
    scan.found.assign(option_count, false);
    Walk(arguments, commands, &scan).run();
    return scan;
}

ParsedArguments parse_arguments(const std::vector<std::string>& arguments)
{
    const std::vector<std::string> words(
        arguments.empty() ? arguments.begin() : arguments.begin() + 1, arguments.end());
    // First find the command, knowing every option so that their values are skipped.
    const OptionScan first = scan_options(words, EveryCommand);
    const std::string name = first.positional.empty() ? std::string() : first.positional.front();
    if (name.empty()) {
        if (first.isSet(row("version")))
            return printed(version_text());
        if (first.isSet(row("help")))
            return printed(general_help());
        if (first.failed)
            return refuse(first.errorText(), std::string_view());
        return refuse("missing command: " + command_list(), std::string_view());
    }
    const CommandRow* command = find_command_row(name);
    if (!command)
        return refuse("unknown command \"" + name + "\": " + command_list(), std::string_view());

    const OptionScan scan = scan_options(words, command->bit);
    if (scan.failed)
        return refuse(scan.errorText(), name);
    if (scan.isSet(row("help")))
        return printed(command_help(*command));
    if (scan.isSet(row("version")))
        return printed(version_text());
    return requestOf(*command, scan);
}

ParsedArguments parse_arguments(int argc, const char* const* argv)
{
    return parse_arguments(std::vector<std::string>(argv, argv + argc));
}

bool answer_parse(const ParsedArguments& parsed, int* status)
{
    switch (parsed.result) {
    case Parsed::PrintText:
        // Waited on when standard output is in non-blocking mode.
        *status = write_fully(STDOUT_FILENO, parsed.text.data(), parsed.text.size()) == 0
                      ? exit_ok
                      : exit_failed;
        return true;
    case Parsed::BadUsage: {
        Reporter reporter;
        reporter.error(parsed.text);
        reporter.plain(parsed.hint);
        reporter.flush();
        *status = exit_usage;
        return true;
    }
    case Parsed::Convert:
        break;
    }
    return false;
}
