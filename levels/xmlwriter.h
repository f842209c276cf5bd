#ifndef XMLWRITER_H
#define XMLWRITER_H

#include <string>
#include <vector>

// A small XML writer for the Tiled files: the text it makes is the text QXmlStreamWriter
// makes with auto-formatting and an indent of one space, the same calls given in the same
// order. Texts are UTF-8; bytes that are no UTF-8 become U+FFFD each and a byte order mark
// that starts a text is dropped, as Qt decodes them; and
// characters XML cannot hold (controls other than tab, newline and carriage return, U+FFFE
// and U+FFFF) are left out, as Qt leaves them out.
class XmlWriter
{
  public:
    explicit XmlWriter(std::string* out);

    // <?xml version="1.0" encoding="UTF-8"?>
    void startDocument();
    void startElement(const std::string& name);
    // An element with no content, closed by the next call that is no attribute.
    void emptyElement(const std::string& name);
    void attribute(const std::string& name, const std::string& value);
    void attribute(const std::string& name, long long value);
    void characters(const std::string& text);
    void endElement();
    // Closes every element still open and ends the text with a newline.
    void endDocument();

  private:
    bool finishStartElement(bool contents);
    void indent(long depth); // a new line and depth spaces
    void writeEscaped(const std::string& text, bool attribute);

    std::string* out_;
    std::vector<std::string> open_; // names of the elements open, outermost first
    bool inStartElement_ = false;
    bool inEmptyElement_ = false;
    bool lastWasStartElement_ = false;
    bool wroteSomething_ = false;
};

#endif // XMLWRITER_H
