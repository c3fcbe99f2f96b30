// The record body reader: tokens of an in-memory body, looked up by key in
// any order by the classes' fd_read handlers, and the quoted text lines of
// state files.
#include <algorithm>
#include <cstring>

#include "dunmoss/files/tokens.h"
#include "dunmoss/runtime/fatal.h"
#include "dunmoss/runtime/symbols.h"
#include "dunmoss/world/objects.h"
#include "dunmoss/world/world_local.h"
#include "dunmoss/world/worldfile.h"

namespace {

// A body's own numbers are not trusted: a handler may have filled it.
int32_t body_size(const RecordBody* body) { return std::clamp(body->size, 0, RECORD_BODY_CAPACITY); }

bool ends_word(char c) { return c == ' ' || c == '\t' || c == '(' || c == ')'; }

// Spaces belong to a quoted token, while a tab or parenthesis ends it even without a closing
// quote.
bool ends_quoted(char c) { return c == '"' || c == '\t' || c == '(' || c == ')'; }

// The next token's text as [start, end) and the position after it.
struct TokenSpan {
    int32_t start;
    int32_t end;
    int32_t after;
};

TokenSpan scan_token(const RecordBody* body) {
    const int32_t size = body_size(body);
    int32_t at = std::clamp(body->position, 0, size);
    while (at < size && (body->text[at] == ' ' || body->text[at] == '\t')) ++at;
    if (at >= size) return {at, at, at};
    const char first = body->text[at];
    if (first == '(' || first == ')') return {at, at + 1, at + 1};
    if (first == '"') {
        int32_t end = at + 1;
        while (end < size && !ends_quoted(body->text[end])) ++end;
        // Only a closing quote is consumed; a tab or parenthesis stays for the next scan. From
        // "ab(c the token is ab, and the next one is the parenthesis.
        const int32_t after = end < size && body->text[end] == '"' ? end + 1 : end;
        return {at + 1, end, after};
    }
    int32_t end = at;
    while (end < size && !ends_word(body->text[end])) ++end;
    return {at, end, end};
}

// Token text wide enough for any token a body can hold.
using TokenText = char[RECORD_BODY_CAPACITY + 1];

// A word starting with T or F, in either case, counts as 1 or 0. Otherwise digits after an
// optional sign are taken up to the first other character: 12.5 gives 12, and text without digits
// gives 0.
int32_t parse_int(const char* text) {
    if (text[0] == 'T' || text[0] == 't') return 1;
    if (text[0] == 'F' || text[0] == 'f') return 0;
    const char* c = text;
    const bool negative = *c == '-';
    if (*c == '-' || *c == '+') ++c;
    uint32_t value = 0;  // wraps as the platform's conversion does
    for (; *c >= '0' && *c <= '9'; ++c) value = value * 10u + static_cast<uint32_t>(*c - '0');
    // Negating while unsigned lets -2147483648 through without signed overflow.
    return static_cast<int32_t>(negative ? 0u - value : value);
}

}  // namespace

// Copies as much of the token as fits, but moves past all of it. The result tells whether text
// follows the token, not whether one was read: a token ending exactly at the body's end is copied
// and still returns 0.
int reader_read_token(RecordBody* body, char* buffer, int size) {
    if (body == nullptr) return 0;
    const TokenSpan token = scan_token(body);
    if (buffer != nullptr && size > 0) {
        const int32_t length = std::min(token.end - token.start, size - 1);
        std::memcpy(buffer, body->text + token.start, static_cast<size_t>(length));
        buffer[length] = '\0';
    }
    body->position = token.after;
    return token.after < body_size(body) ? 1 : 0;
}

// Tries the tokens in order from the start, so a value spelt like the key matches too. On success
// the position is just after the key, ready for reader_read_int to take its value; a failed search
// rewinds to the start.
int reader_find_key(RecordBody* body, const char* key) {
    if (body == nullptr || key == nullptr) return 0;
    body->position = 0;
    TokenText token;
    for (;;) {
        const int more = reader_read_token(body, token, sizeof token);
        // A key with nothing after it does not match, since more is then 0.
        if (more && std::strcmp(token, key) == 0) return 1;
        if (!more) break;
    }
    body->position = 0;
    return 0;
}

int reader_read_int(RecordBody* body, int32_t* value) {
    TokenText token;
    if (!reader_read_token(body, token, sizeof token)) return 0;
    if (value != nullptr) *value = parse_int(token);
    return 1;
}

// Ties a name to one object id: a name not yet bound reserves an id and stores it in the symbol,
// so later mentions find the same one. An empty name, or one interned as sym_nil, yields 0.
int load_symbolic_id(RecordBody* body, int32_t* id) {
    int32_t found = 0;
    if (id != nullptr) *id = 0;
    if (body == nullptr) return 0;
    char name[SYMBOLIC_NAME_MAX + 2];  // one more than allowed, to see an over-long one
    reader_read_token(body, name, sizeof name);
    if (std::strlen(name) > static_cast<size_t>(SYMBOLIC_NAME_MAX)) {
        stop("Symbolic name too long - load_symbolic_id %s...", name);
    }
    if (name[0] == '\0') return 0;
    Symbol* symbol = getsym(name);
    if (symbol == sym_nil) return 0;
    if (symbol->value.tag == TAG_OBJECT) {
        found = static_cast<int32_t>(symbol->value.payload);
    } else {
        if (symbol->value.tag != TAG_SYMBOL) stop("Existing symbol NOT an object - load_symbolic_id");
        found = reserve_object_id();
        if (found == 0) stop("No free id's - load_symbolic_id");
        symbol->value = make_object_value(found);
    }
    if (id != nullptr) *id = found;
    return 1;
}

int record_body_append(RecordBody* body, const char* text) {
    if (body == nullptr || text == nullptr) return 0;
    const int32_t size = body_size(body);
    const size_t length = std::strlen(text);
    // The size is tested first: a negative difference would turn into a huge size_t and let the
    // copy through. Text that does not fit leaves the body unchanged.
    if (size > RECORD_BODY_MAX || length > static_cast<size_t>(RECORD_BODY_MAX - size)) return 0;
    std::memcpy(body->text + size, text, length);
    body->size = size + static_cast<int32_t>(length);
    body->text[body->size] = '\0';
    return 1;
}

int read_quoted(char* buffer, int n, FileHandle* file) {
    if (buffer == nullptr || n < 0 || file == nullptr) return -1;
    buffer[0] = '\0';
    int c = sfgetc(file);
    while (c == ' ' || c == '\t' || c == '\r' || c == '\n') c = sfgetc(file);
    if (c != '"') return -1;
    int length = 0;
    for (c = sfgetc(file); c != '"'; c = sfgetc(file)) {
        // The length is tested only after a closing quote has been ruled out, so exactly n
        // characters still fit; the buffer therefore needs n + 1 bytes.
        if (c < 0 || c == 0 || c == '\r' || c == '\n' || length == n) {
            buffer[length] = '\0';
            return -1;
        }
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    return length;
}

int write_quoted_line(const char* text, FileHandle* file) {
    return world_printf(file, "\"%s\"\n", text != nullptr ? text : "");
}
