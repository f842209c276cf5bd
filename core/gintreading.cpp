// The way back from gint image text to images: a reader of just the forms that
// write_gint_text writes (and the same written by hand), since the declarations reader
// knows neither structures with designated fields nor attributes.
#include "gint.h"
#include "hexdigits.h"

#include <cstdint>
#include <map>
#include <set>

namespace {

// One token with the place of its first character. A default one is an End token, which
// Reader::read relies on when the text runs out.
struct Token
{
    enum Kind
    {
        End,
        Name,
        Number,
        Punct,
    };
    Kind kind = End;
    std::string text; // the name, or the punctuation character
    // Set for Number only, as text is for Name and Punct.
    std::uint64_t value = 0;
    int line = 1, column = 1;
};

// Cuts the text into tokens on demand, keeping pointers into the caller's memory, which must
// outlive it. Each look ahead is checked against end_, so the text needs no terminating zero.
class Reader
{
  public:
    Reader(const char* text, std::size_t size) : at_(text), end_(text + size), lineStart_(text) {}

    // Reads the next token into next; false with the error filled in for a text that is
    // no C token the forms use.
    bool read(Token* next, GintParseError* error)
    {
        // Blanks go first so that the position noted below is the token's own, which is where
        // errors will point.
        if (!skip(error))
            return false;
        *next = Token();
        next->line = line_;
        next->column = int(at_ - lineStart_) + 1;
        // Nothing is consumed at the end, so reading on keeps giving End.
        if (at_ == end_)
            return true;
        const char c = *at_;
        if (isNameStart(c)) {
            const char* start = at_;
            while (at_ != end_ && (isNameStart(*at_) || isDigit(*at_)))
                ++at_;
            next->kind = Token::Name;
            next->text.assign(start, at_);
            return true;
        }
        if (isDigit(c))
            return number(next, error);
        // Any other character becomes a one-character token, even one that no form uses; the
        // parser rejects it where it expects something else.
        next->kind = Token::Punct;
        next->text.assign(1, c);
        ++at_;
        return true;
    }

  private:
    static bool isNameStart(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    // Call it only once at_ has passed the line break, since the new line is taken to start at
    // at_.
    void newLine()
    {
        ++line_;
        lineStart_ = at_;
    }

    // Blanks, comments and preprocessor lines (with their continuations).
    bool skip(GintParseError* error)
    {
        // A '#' opens a preprocessor line only if no token came before it on the line. Blanks
        // leave the flag as it is, so an indented directive counts too.
        bool lineStart = at_ == lineStart_;
        while (at_ != end_) {
            const char c = *at_;
            if (c == '\n') {
                ++at_;
                newLine();
                lineStart = true;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                ++at_;
            } else if (c == '#' && lineStart) {
                // Stops in front of the line break and leaves it to the next round, which counts
                // the line and sets lineStart again.
                while (at_ != end_ && *at_ != '\n') {
                    // A backslash before the line break carries the directive on, so both
                    // characters are passed and the line is counted here.
                    if (*at_ == '\\' && at_ + 1 != end_ && at_[1] == '\n') {
                        at_ += 2;
                        newLine();
                    } else {
                        ++at_;
                    }
                }
            } else if (c == '/' && at_ + 1 != end_ && at_[1] == '/') {
                while (at_ != end_ && *at_ != '\n')
                    ++at_;
            } else if (c == '/' && at_ + 1 != end_ && at_[1] == '*') {
                // Kept for the error: an unclosed comment runs to the end of the text, and the
                // useful position is where it opened.
                const int line = line_, column = int(at_ - lineStart_) + 1;
                at_ += 2;
                while (at_ != end_ && !(*at_ == '*' && at_ + 1 != end_ && at_[1] == '/')) {
                    if (*at_++ == '\n') {
                        lineStart_ = at_;
                        ++line_;
                    }
                }
                // The loop ends either at the closing pair or at the end of the text, and only the
                // latter is an error.
                if (at_ == end_) {
                    *error = {line, column, "comment is not closed"};
                    return false;
                }
                at_ += 2;
            } else {
                // Reached by any character that starts a token, including a '/' that opens no
                // comment.
                return true;
            }
        }
        return true;
    }

    // Reads a decimal or hexadecimal number starting at at_. The position for errors is already in
    // next, filled in by read.
    bool number(Token* next, GintParseError* error)
    {
        int base = 10;
        if (*at_ == '0' && at_ + 1 != end_ && (at_[1] == 'x' || at_[1] == 'X')) {
            base = 16;
            // Only a 0 followed by another digit is refused as octal; a lone 0 goes on as decimal.
            at_ += 2;
        } else if (*at_ == '0' && at_ + 1 != end_ && isDigit(at_[1])) {
            *error = {next->line, next->column, "octal numbers are not read; write it in decimal"};
            return false;
        }
        std::uint64_t value = 0;
        int digits = 0;
        while (at_ != end_) {
            const char c = *at_;
            const int d = isDigit(c) ? c - '0' : base == 16 ? hex_digit(c) : -1;
            if (d < 0)
                break;
            // Tested before the next digit is added, so value is at most 2^40 when multiplied by
            // 16 and cannot overflow 64 bits. The tighter limits are set by the parser for each
            // field.
            if (value > (std::uint64_t(1) << 40)) {
                *error = {next->line, next->column, "number too large"};
                return false;
            }
            value = value * std::uint64_t(base) + std::uint64_t(d);
            ++digits;
            ++at_;
        }
        // Unsigned suffixes, as in "4u".
        while (at_ != end_ && (*at_ == 'u' || *at_ == 'U' || *at_ == 'l' || *at_ == 'L'))
            ++at_;
        // Catches "0x" with no digits, and a number that runs into a name: "12ab" is an error
        // instead of 12 followed by the name ab.
        if (digits == 0 || (at_ != end_ && (isNameStart(*at_) || isDigit(*at_)))) {
            *error = {next->line, next->column, "unexpected character after a number"};
            return false;
        }
        next->kind = Token::Number;
        next->value = value;
        return true;
    }

    // at_ is the next character to read; lineStart_ is the start of its line, from which columns
    // are counted.
    const char* at_;
    const char* end_;
    const char* lineStart_;
    int line_ = 1;
};

// A recursive descent parser with one token of lookahead. A rule starts with token_ on its first
// token and, on success, leaves it on the first one after its own. A false result means that the
// error is already filled in, so callers just pass it up and parsing ends there.
class Parser
{
  public:
    Parser(const char* text, std::size_t size, GintParsed* parsed, GintParseError* error)
        : reader_(text, size), parsed_(parsed), error_(error)
    {
    }

    bool run()
    {
        // Loads the first token, which the rules expect to find in token_.
        if (!advance())
            return false;
        while (token_.kind != Token::End)
            if (!declaration())
                return false;
        return true;
    }

  private:
    bool advance() { return reader_.read(&token_, error_); }

    // Returns false in all cases, so that a rule can report and give up in one return statement.
    bool fail(const Token& at, const std::string& message)
    {
        *error_ = {at.line, at.column, message};
        return false;
    }
    bool failHere(const std::string& message)
    {
        // At the end of the text there is no offending token to point to, so the message says that
        // the text stopped short.
        if (token_.kind == Token::End)
            return fail(token_, message + " before the end of the text");
        return fail(token_, message);
    }

    // The kind is tested first because an End or Number token has an empty text.
    bool isPunct(char c) const { return token_.kind == Token::Punct && token_.text[0] == c; }
    bool isName(const char* name) const
    {
        return token_.kind == Token::Name && token_.text == name;
    }

    // Checks the current token and moves on only if it matches, so an error points at the
    // character found in its place.
    bool expect(char c)
    {
        if (!isPunct(c))
            return failHere(std::string("'") + c + "' was expected");
        return advance();
    }

    bool name(std::string* out, Token* at = nullptr)
    {
        if (token_.kind != Token::Name)
            return failHere("a name was expected");
        // Must be copied before advance overwrites token_; callers use it to report errors that
        // show only later, such as a wrong size.
        if (at)
            *at = token_;
        *out = token_.text;
        return advance();
    }

    bool number(std::uint64_t limit, std::uint64_t* out)
    {
        if (token_.kind != Token::Number)
            return failHere("a number was expected");
        // The limit is inclusive and checked before moving on, so the error points at the number
        // itself.
        if (token_.value > limit)
            return failHere("value out of range (0 to " + std::to_string(limit) + ")");
        *out = token_.value;
        return advance();
    }

    // Accepts static and const in any order and number, including none; they have no influence on
    // the result.
    bool qualifiers()
    {
        while (isName("static") || isName("const"))
            if (!advance())
                return false;
        return true;
    }

    bool declaration()
    {
        if (!qualifiers())
            return false;
        // Qualifiers are read again after the type, so "uint8_t const" is taken as well as "const
        // uint8_t".
        if (isName("uint8_t"))
            return advance() && qualifiers() && byteArray();
        if (isName("unsigned")) {
            if (!advance())
                return false;
            if (!isName("char"))
                return failHere("'char' was expected");
            return advance() && qualifiers() && byteArray();
        }
        if (isName("bopti_image_t")) {
            if (!advance() || !qualifiers())
                return false;
            // Only the token after the type tells the two apart: a '*' begins an array of
            // pointers, a name a single image.
            return isPunct('*') ? pointerArray() : image();
        }
        return failHere("a byte array or a bopti_image_t was expected");
    }

    // "(...)" with anything balanced inside.
    bool skipParentheses()
    {
        int depth = 0;
        // For "((aligned(4)))" the depth climbs to 3 and falls back to 0 at the last parenthesis,
        // which is consumed too. The test for End keeps an unbalanced text from looping for ever.
        do {
            if (token_.kind == Token::End)
                return failHere("')' was expected");
            if (isPunct('('))
                ++depth;
            else if (isPunct(')'))
                --depth;
            if (!advance())
                return false;
        } while (depth > 0);
        return true;
    }

    // "{ v, v, v }" of bytes, a trailing comma allowed.
    bool values(std::vector<std::uint8_t>* out)
    {
        if (!expect('{'))
            return false;
        // Allows an empty list, and a comma before the closing brace simply ends the loop.
        while (!isPunct('}')) {
            std::uint64_t v = 0;
            // The limit of 255 makes the narrowing to a byte below lossless.
            if (!number(255, &v))
                return false;
            out->push_back(std::uint8_t(v));
            if (isPunct(','))
                if (!advance())
                    return false;
            if (!isPunct('}') && token_.kind != Token::Number)
                return failHere("',' or '}' was expected");
        }
        return advance();
    }

    // Reads an array from its name to the semicolon and stores the bytes by name for later images.
    // An array that no image uses is no error and does not show in the result.
    bool byteArray()
    {
        std::string n;
        Token at;
        if (!name(&n, &at) || !expect('['))
            return false;
        std::uint64_t declared = 0;
        // The size between the brackets may be left out; if given, it must match the count of the
        // values.
        const bool sized = token_.kind == Token::Number;
        if (sized && !number(std::uint64_t(1) << 31, &declared))
            return false;
        if (!expect(']'))
            return false;
        while (isName("__attribute__"))
            if (!advance() || !skipParentheses())
                return false;
        std::vector<std::uint8_t> bytes;
        if (!expect('=') || !values(&bytes) || !expect(';'))
            return false;
        // Can be checked only after the values are read, so the error goes back to the name's
        // position.
        if (sized && declared != bytes.size())
            return fail(at, n + " is declared with " + std::to_string(declared) +
                                " bytes but holds " + std::to_string(bytes.size()));
        // A second array of the same name replaces the first, and images that follow get the newer
        // bytes.
        arrays_[n] = std::move(bytes);
        return true;
    }

    bool pointerArray()
    {
        // Steps over the '*' that declaration saw, and over the const that may follow it.
        if (!advance() || !qualifiers())
            return false;
        GintParsedSet set;
        Token at;
        if (!name(&set.name, &at) || !expect('['))
            return false;
        std::uint64_t declared = 0;
        const bool sized = token_.kind == Token::Number;
        if ((sized && !number(std::uint64_t(1) << 31, &declared)) || !expect(']') || !expect('=') ||
            !expect('{'))
            return false;
        while (!isPunct('}')) {
            std::string member;
            Token memberAt;
            if (!expect('&') || !name(&member, &memberAt))
                return false;
            // images_ holds only images already read and checked, so a set must come after its
            // members in the text.
            if (!images_.count(member))
                return fail(memberAt, member + " is not an image of the text");
            set.members.push_back(member);
            if (isPunct(',') && !advance())
                return false;
            if (!isPunct('}') && !isPunct('&'))
                return failHere("',' or '}' was expected");
        }
        if (!advance() || !expect(';'))
            return false;
        if (sized && declared != set.members.size())
            return fail(at, set.name + " is declared with " + std::to_string(declared) +
                                " images but holds " + std::to_string(set.members.size()));
        parsed_->sets.push_back(std::move(set));
        return true;
    }

    // ".data = { values }", ".data = (uint8_t *)NAME" or ".data = NAME".
    bool dataField(GintParsedImage* image, bool* given)
    {
        // The form of the data decides the generation: a braced list is inline, a name means the
        // pointer form.
        if (isPunct('{')) {
            image->generation = GintStruct::Inline;
            *given = true;
            return values(&image->image.data);
        }
        // The cast is checked for its form and then dropped, as the bytes are looked up by the
        // name after it.
        if (isPunct('(')) {
            if (!advance())
                return false;
            if (isName("const") && !advance())
                return false;
            if (!isName("uint8_t") && !isName("void"))
                return failHere("'uint8_t' was expected");
            if (!advance() || !expect('*') || !expect(')'))
                return false;
        }
        std::string n;
        Token at;
        if (!name(&n, &at))
            return false;
        const auto found = arrays_.find(n);
        if (found == arrays_.end())
            return fail(at, n + " is not a byte array declared before");
        image->generation = GintStruct::Pointer;
        // Copied, not moved, so that several images can refer to the same array.
        image->image.data = found->second;
        *given = true;
        return true;
    }

    bool image()
    {
        GintParsedImage parsed;
        Token at;
        if (!name(&parsed.name, &at) || !expect('=') || !expect('{'))
            return false;
        // gray, profile, width, height; -1 until given.
        std::int64_t fields[4] = {-1, -1, -1, -1};
        // names, limits and fields share one index, so an entry added or moved in one must be
        // changed in all three, as must the loops up to 4 and the uses of fields below.
        static const char* const names[4] = {"gray", "profile", "width", "height"};
        static const std::uint64_t limits[4] = {1, 3, 4095, 4095};
        bool data = false;
        while (!isPunct('}')) {
            std::string field;
            if (!expect('.'))
                return false;
            // Copied before name moves on, for the errors about an unknown or repeated field.
            const Token fieldAt = token_;
            if (!name(&field) || !expect('='))
                return false;
            if (field == "data") {
                if (data)
                    return fail(fieldAt, "data is given twice");
                if (!dataField(&parsed, &data))
                    return false;
            } else {
                int i = 0;
                while (i < 4 && field != names[i])
                    ++i;
                if (i == 4)
                    return fail(fieldAt, "bopti_image_t has no field " + field);
                // Values that were read are never negative, so -1 can mark a field not given yet,
                // even where 0 is valid.
                if (fields[i] >= 0)
                    return fail(fieldAt, field + " is given twice");
                std::uint64_t v = 0;
                if (!number(limits[i], &v))
                    return false;
                fields[i] = std::int64_t(v);
            }
            if (isPunct(',') && !advance())
                return false;
            if (!isPunct('}') && !isPunct('.'))
                return failHere("',' or '}' was expected");
        }
        if (!advance() || !expect(';'))
            return false;
        // Fields may come in any order, so a missing one shows only after the closing brace; the
        // first in the order of names is reported.
        for (int i = 0; i < 4; ++i)
            if (fields[i] < 0)
                return fail(at, parsed.name + " has no " + names[i]);
        if (!data)
            return fail(at, parsed.name + " has no data");
        GintImage& image = parsed.image;
        // The limit of 3 on this field ensures that the cast gives one of the four profiles.
        image.profile = GintProfile(fields[1]);
        image.width = int(fields[2]);
        image.height = int(fields[3]);
        // The limits above bound the sides only from above, so 0 is refused here.
        if (image.width < 1 || image.height < 1)
            return fail(at, parsed.name + " has no pixels");
        // The two fields state the same thing twice and must agree: .gray = 1 with .profile = 1
        // fails, since mono_alpha needs 0.
        if ((fields[0] == 1) != gint_profile_gray(image.profile))
            return fail(at, parsed.name + ": gray is " + std::to_string(fields[0]) +
                                " but the profile " + gint_profile_name(image.profile) + " needs " +
                                (gint_profile_gray(image.profile) ? "1" : "0"));
        // A mono image of 33 x 2, for instance, must hold 4 * 2 * 2 = 16 bytes. gint_shades makes
        // the same check, so images accepted here pass it there.
        const std::int64_t size = gint_data_size(image.profile, image.width, image.height);
        if (std::int64_t(image.data.size()) != size)
            return fail(at, parsed.name + " holds " + std::to_string(image.data.size()) +
                                " bytes of data, but a " + std::to_string(image.width) + " x " +
                                std::to_string(image.height) + " " +
                                gint_profile_name(image.profile) + " image takes " +
                                std::to_string(size));
        // The name has to be stored before the next line moves parsed away. Coming after the
        // checks, it admits only complete images as members of a set.
        images_.insert(parsed.name);
        parsed_->images.push_back(std::move(parsed));
        return true;
    }

    Reader reader_;
    Token token_;
    // Filled as the declarations are read, so after a failure it can hold part of the text.
    GintParsed* parsed_;
    GintParseError* error_;
    // Grows through the whole parse, as an image may refer to any array before it.
    std::map<std::string, std::vector<std::uint8_t>> arrays_;
    std::set<std::string> images_;
};

} // namespace

bool parse_gint_text(const char* text, std::size_t size, GintParsed* parsed, GintParseError* error)
{
    // Collects into a local result, so the caller's parsed is replaced only when the whole text is
    // accepted.
    GintParsed result;
    Parser parser(text, size, &result, error);
    if (!parser.run())
        return false;
    // Text with nothing but byte arrays or comments parses without error yet holds no image. No
    // single token is to blame, so the error points to the start.
    if (result.images.empty()) {
        *error = {1, 1, "no bopti_image_t in the text"};
        return false;
    }
    *parsed = std::move(result);
    return true;
}
