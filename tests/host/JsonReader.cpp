/*
 * Reads JSON text into a tree of JsonValue by recursive descent. parseJson builds a Parser over
 * the text; its value() looks at the next character and hands over to the reader for that kind,
 * and objects and arrays call value() again for what they hold. All readers share one offset that
 * only moves forward, so each must leave it just past what it consumed. The first error throws and
 * no partial tree is returned.
 */
#include "JsonReader.h"

#include <cstdlib>
#include <stdexcept>

namespace Orvo::HostTest
{

namespace
{

// Keeps a reference to the text, not a copy, so the string must outlive the parser.
class Parser
{
public:
    explicit Parser(const std::string& text) : text_(text) {}

    // Only white space may follow the single top-level value, so "1 2" fails at offset 2.
    JsonValue document()
    {
        JsonValue v = value();
        skipSpace();
        if (at_ != text_.size())
            fail("text after the value");
        return v;
    }

private:
    // Throws std::runtime_error, so callers need no return after it. The offset counts bytes and
    // is where reading stopped, which can be just past the offending character.
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
    }

    void skipSpace()
    {
        while (at_ < text_.size() &&
               (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    // Skips white space first, then returns the character without consuming it. A plain ++at_
    // after it therefore steps over exactly that character.
    char peek()
    {
        skipSpace();
        if (at_ >= text_.size())
            fail("unexpected end");
        return text_[at_];
    }

    void expect(char c)
    {
        if (peek() != c)
            fail(std::string("expected '") + c + "'");
        ++at_;
    }

    // Moves the offset only on a match, so the next word can be tried at the same place. It
    // doesn't check what follows: "truex" gives true, and the caller then fails on the x.
    bool literal(const char* word)
    {
        const std::string w = word;
        if (text_.compare(at_, w.size(), w) != 0)
            return false;
        at_ += w.size();
        return true;
    }

    JsonValue value()
    {
        JsonValue v;
        const char c = peek();
        if (c == '{')
            object(v);
        else if (c == '[')
            array(v);
        else if (c == '"')
        {
            v.kind = JsonValue::Kind::String;
            v.text = string();
        }
        else if (literal("true"))
        {
            v.kind = JsonValue::Kind::Boolean;
            v.boolean = true;
        }
        else if (literal("false"))
            v.kind = JsonValue::Kind::Boolean;
        else if (literal("null"))
            v.kind = JsonValue::Kind::Null;
        else
            number(v);
        return v;
    }

    void object(JsonValue& v)
    {
        v.kind = JsonValue::Kind::Object;
        expect('{');
        if (peek() == '}')
        {
            ++at_;
            return;
        }
        for (;;)
        {
            // Also reached after a comma, so {"a":1,} fails here.
            if (peek() != '"')
                fail("expected a key");
            std::string key = string();
            // Checked before the value is read; a repeated key is an error rather than an
            // overwrite.
            if (v.find(key) != nullptr)
                fail("duplicate key '" + key + "'");
            expect(':');
            v.members.emplace_back(std::move(key), value());
            if (peek() == ',')
            {
                ++at_;
                continue;
            }
            expect('}');
            return;
        }
    }

    void array(JsonValue& v)
    {
        v.kind = JsonValue::Kind::Array;
        expect('[');
        if (peek() == ']')
        {
            ++at_;
            return;
        }
        for (;;)
        {
            // After a comma a value must follow, so [1,] fails in number().
            v.items.push_back(value());
            if (peek() == ',')
            {
                ++at_;
                continue;
            }
            expect(']');
            return;
        }
    }

    std::string string()
    {
        expect('"');
        std::string out;
        // Reads text_ directly because peek() would drop spaces inside the string.
        while (at_ < text_.size() && text_[at_] != '"')
        {
            // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and pass through
            // unchanged.
            const auto c = static_cast<unsigned char>(text_[at_++]);
            if (c < 0x20)
                fail("control character in a string");
            if (c != '\\')
            {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ >= text_.size())
                fail("unexpected end");
            const char e = text_[at_++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out += e;
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u':
            {
                if (at_ + 4 > text_.size())
                    fail("short \\u escape");
                char* end = nullptr;
                const std::string digits = text_.substr(at_, 4);
                const unsigned long code = std::strtoul(digits.c_str(), &end, 16);
                // strtoul stops at the first non-hex character, so "12g4" ends after two digits
                // and is refused.
                if (end != digits.c_str() + 4)
                    fail("bad \\u escape");
                at_ += 4;
                // Writes the code as UTF-8 in one, two or three bytes: 00e9 becomes C3 A9, and
                // 20ac becomes E2 82 AC.
                if (code < 0x80)
                    out += static_cast<char>(code);
                else if (code < 0x800)
                {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                else
                {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            default:
                fail("bad escape");
            }
        }
        if (at_ >= text_.size())
            fail("unterminated string");
        ++at_;
        return out;
    }

    void number(JsonValue& v)
    {
        const size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-')
            ++at_;
        // Returns how many digits were passed; zero means a required part is missing, as in "-",
        // "1." or "1e".
        const auto digits = [&] {
            const size_t from = at_;
            while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9')
                ++at_;
            return at_ - from;
        };
        if (digits() == 0)
            fail("expected a value");
        if (at_ < text_.size() && text_[at_] == '.')
        {
            ++at_;
            if (digits() == 0)
                fail("expected digits after '.'");
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E'))
        {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-'))
                ++at_;
            if (digits() == 0)
                fail("expected an exponent");
        }
        v.kind = JsonValue::Kind::Number;
        // Converts just the span checked above: "-12.5e3," yields -12500 and leaves the comma.
        v.number = std::strtod(text_.substr(start, at_ - start).c_str(), nullptr);
    }

    const std::string& text_;
    size_t at_ = 0;
};

} // namespace

// The pointer refers into members, so changing that vector can invalidate it. Null means the key
// is absent.
const JsonValue* JsonValue::find(const std::string& key) const
{
    for (const auto& [name, value] : members)
        if (name == key)
            return &value;
    return nullptr;
}

// Keys come in the order they stood in the text, since object() appends them.
std::vector<std::string> JsonValue::keys() const
{
    std::vector<std::string> out;
    for (const auto& member : members)
        out.push_back(member.first);
    return out;
}

JsonValue parseJson(const std::string& text)
{
    return Parser(text).document();
}

} // namespace Orvo::HostTest
