/*
 * Builds XML text by appending to the caller's string, one call at a time. A start tag stays
 * unclosed after its name so that attributes can follow, and attribute calls must therefore come
 * before any other call. Later calls settle the pending tag, mostly through finishStartElement,
 * which also reports whether text came just before and so whether a line break may be added. The
 * stack of open names gives both the end tags and the indentation. Names and values pass through
 * writeEscaped, which decodes and re-encodes them character by character.
 */
#include "xmlwriter.h"

namespace {

// The next character of UTF-8 text at *at, moving past it, or -1 for a byte that starts no
// well-formed character: then only that byte is passed, as Qt's decoder does.
long nextCharacter(const std::string& text, std::size_t* at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(*at);
    ++*at;
    if (lead < 0x80)
        return lead;
    int length = 0;
    long c = 0;
    long least = 0;
    // 0xC0 and 0xC1 could start only overlong forms, and leads above 0xF4 only values past
    // U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return -1;
    }
    const std::size_t start = *at;
    if (text.size() - start < std::size_t(length - 1))
        return -1;
    for (int i = 0; i < length - 1; ++i) {
        const unsigned char next = byte(start + i);
        if ((next & 0xC0) != 0x80)
            return -1;
        // Each byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
        c = c << 6 | (next & 0x3F);
    }
    // Refuses overlong forms (E0 80 80 gives 0, below 0x800), surrogates and values past U+10FFFF.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return -1;
    *at = start + length - 1;
    return c;
}

void appendUtf8(std::string* out, long c)
{
    if (c < 0x80) {
        out->push_back(char(c));
    } else if (c < 0x800) {
        out->push_back(char(0xC0 | c >> 6));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out->push_back(char(0xE0 | c >> 12));
        out->push_back(char(0x80 | (c >> 6 & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    } else {
        out->push_back(char(0xF0 | c >> 18));
        out->push_back(char(0x80 | (c >> 12 & 0x3F)));
        out->push_back(char(0x80 | (c >> 6 & 0x3F)));
        out->push_back(char(0x80 | (c & 0x3F)));
    }
}

} // namespace

XmlWriter::XmlWriter(std::string* out) : out_(out) {}

void XmlWriter::startDocument()
{
    finishStartElement(false);
    out_->append("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// Returns whether text was the last thing written, and records contents for the next call. True
// keeps the next tag on the text's line, since a break there would change the text.
bool XmlWriter::finishStartElement(bool contents)
{
    const bool hadSomethingWritten = wroteSomething_;
    wroteSomething_ = contents;
    if (!inStartElement_)
        return hadSomethingWritten;
    if (inEmptyElement_) {
        out_->append("/>");
        // Popped before the caller indents, so a following sibling lines up with this element.
        open_.pop_back();
        lastWasStartElement_ = false;
    } else {
        out_->push_back('>');
    }
    inStartElement_ = inEmptyElement_ = false;
    return hadSomethingWritten;
}

void XmlWriter::indent(long depth)
{
    out_->push_back('\n');
    if (depth > 0)
        out_->append(std::size_t(depth), ' ');
}

void XmlWriter::startElement(const std::string& name)
{
    if (!finishStartElement(false))
        indent(long(open_.size()));
    out_->push_back('<');
    writeEscaped(name, false);
    open_.push_back(name);
    inStartElement_ = lastWasStartElement_ = true;
}

void XmlWriter::emptyElement(const std::string& name)
{
    startElement(name);
    // Set only after startElement has closed the previous tag, which would otherwise be ended as
    // an empty one.
    inEmptyElement_ = true;
}

void XmlWriter::attribute(const std::string& name, const std::string& value)
{
    out_->push_back(' ');
    writeEscaped(name, false);
    out_->append("=\"");
    writeEscaped(value, true);
    out_->push_back('"');
}

void XmlWriter::attribute(const std::string& name, long long value)
{
    attribute(name, std::to_string(value));
}

void XmlWriter::characters(const std::string& text)
{
    // Even an empty text closes the tag with ">", so the element then ends with a full end tag.
    finishStartElement(true);
    writeEscaped(text, false);
}

void XmlWriter::endElement()
{
    if (open_.empty())
        return;
    if (inStartElement_ && !inEmptyElement_) {
        out_->append("/>");
        open_.pop_back();
        lastWasStartElement_ = inStartElement_ = false;
        return;
    }
    // This may close a pending empty element and pop it, so the stack is tested again below before
    // its last name is read.
    if (!finishStartElement(false) && !lastWasStartElement_)
        indent(long(open_.size()) - 1);
    if (open_.empty())
        return;
    out_->append("</");
    writeEscaped(open_.back(), false);
    open_.pop_back();
    out_->push_back('>');
    lastWasStartElement_ = false;
}

void XmlWriter::endDocument()
{
    // Each pass pops at least one name, so the loop ends.
    while (!open_.empty())
        endElement();
    out_->push_back('\n');
}

void XmlWriter::writeEscaped(const std::string& text, bool attribute)
{
    // A byte order mark that starts a text is dropped, as QString::fromUtf8 drops it.
    std::size_t at = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (at < text.size()) {
        const long c = nextCharacter(text, &at);
        switch (c) {
        case '<':
            out_->append("&lt;");
            break;
        case '>':
            out_->append("&gt;");
            break;
        case '&':
            out_->append("&amp;");
            break;
        case '"':
            out_->append("&quot;");
            break;
        case '\t':
            // Written as references because XML parsers turn literal white space in attribute
            // values into spaces.
            if (attribute)
                out_->append("&#9;");
            else
                out_->push_back('\t');
            break;
        case '\n':
            if (attribute)
                out_->append("&#10;");
            else
                out_->push_back('\n');
            break;
        case '\r':
            if (attribute)
                out_->append("&#13;");
            else
                out_->push_back('\r');
            break;
        default:
            if (c < 0)
                out_->append("\xEF\xBF\xBD");
            else if (c >= 0x20 && c != 0xFFFE && c != 0xFFFF)
                appendUtf8(out_, c);
        }
    }
}
