#include "io/TomlKeyDepth.h"

#include <vector>

namespace {

struct Scan {
    const std::string& text;
    size_t at = 0;
    int line = 1;
    size_t lineStart = 0;

    bool done() const { return at >= text.size(); }
    char peek(size_t ahead = 0) const { return at + ahead < text.size() ? text[at + ahead] : '\0'; }
    void advance()
    {
        if (text[at] == '\n') {
            line++;
            lineStart = at + 1;
        }
        at++;
    }
    int column() const { return (int)(at - lineStart) + 1; }

    void skipBlanks()
    {
        while (!done() && (peek() == ' ' || peek() == '\t'))
            advance();
    }
    void skipComment()
    {
        while (!done() && peek() != '\n')
            advance();
    }
    // A string from its opening quote: basic ("..." with escapes), literal
    // ('...'), or either of them multi-line (three quotes).
    void skipString()
    {
        const char quote = peek();
        const bool multiline = peek(1) == quote && peek(2) == quote;
        for (int k = 0; k < (multiline ? 3 : 1); k++)
            advance();
        while (!done()) {
            char c = peek();
            if (quote == '"' && c == '\\') {
                advance();
                if (!done())
                    advance();
                continue;
            }
            if (!multiline && c == '\n')
                return;   // unterminated: the parser reports it
            if (c == quote && (!multiline || (peek(1) == quote && peek(2) == quote))) {
                for (int k = 0; k < (multiline ? 3 : 1); k++)
                    advance();
                // A multi-line string may end in up to two more quotes.
                while (multiline && peek() == quote)
                    advance();
                return;
            }
            advance();
        }
    }
    // The parts of a (possibly dotted, possibly quoted) key up to `end`
    // ('=' or ']'), the scan left at that character or at the line's end.
    int keyParts(char end)
    {
        int parts = 1;
        while (!done() && peek() != end && peek() != '\n') {
            char c = peek();
            if (c == '"' || c == '\'')
                skipString();
            else {
                if (c == '.')
                    parts++;
                advance();
            }
        }
        return parts;
    }
};

}   // namespace

bool keysWithinDepth(const std::string& text, int most, int& line, int& column)
{
    Scan scan{text};
    int tableDepth = 0;   // of the last table header
    // The open arrays (false) and inline tables (true), each with the
    // depth of the key it is the value of.
    struct Open {
        bool table;
        int depth;
    };
    std::vector<Open> open;
    bool expectKey = true;
    int valueDepth = 0;   // of the key whose value is being scanned
    while (!scan.done()) {
        char c = scan.peek();
        if (c == ' ' || c == '\t' || c == '\r') {
            scan.advance();
            continue;
        }
        if (c == '\n') {
            scan.advance();
            if (open.empty())
                expectKey = true;
            continue;
        }
        if (c == '#') {
            scan.skipComment();
            continue;
        }
        if (expectKey) {
            if (open.empty() && c == '[') {
                int startLine = scan.line, startColumn = scan.column();
                scan.advance();
                if (scan.peek() == '[')
                    scan.advance();
                tableDepth = scan.keyParts(']');
                if (tableDepth > most) {
                    line = startLine;
                    column = startColumn;
                    return false;
                }
                while (!scan.done() && scan.peek() == ']')
                    scan.advance();
                continue;   // the rest of the line: a comment or an error
            }
            if (!open.empty() && c == '}') {
                open.pop_back();
                scan.advance();
                expectKey = false;
                continue;
            }
            int base = open.empty() ? tableDepth : open.back().depth;
            int keyLine = scan.line, keyColumn = scan.column();
            valueDepth = base + scan.keyParts('=');
            if (valueDepth > most) {
                line = keyLine;
                column = keyColumn;
                return false;
            }
            if (scan.peek() == '=')
                scan.advance();
            expectKey = false;
            continue;
        }
        // A value.
        if (c == '"' || c == '\'') {
            scan.skipString();
            continue;
        }
        if (c == '{') {
            open.push_back({true, valueDepth});
            scan.advance();
            expectKey = true;
            continue;
        }
        if (c == '[') {
            open.push_back({false, valueDepth});
            scan.advance();
            continue;
        }
        if (c == '}' || c == ']') {
            if (!open.empty()) {
                open.pop_back();
                if (!open.empty())
                    valueDepth = open.back().depth;
            }
            scan.advance();
            continue;
        }
        if (c == ',' && !open.empty() && open.back().table) {
            scan.advance();
            expectKey = true;
            continue;
        }
        scan.advance();
    }
    return true;
}
