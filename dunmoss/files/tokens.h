// The token reader and writer: the lexical rules of the engine's text files
// (comments, numbers, quoted strings, symbols, words and lines) on file
// handles of the file layer.
//
// Readers return 1 on success and 0 on failure; they report nothing else, so
// callers turn a failed read into their own fatal message. Every reader of a
// text stops at the caller's buffer size `n` (terminator included) and leaves
// the buffer zero-terminated whenever n is at least 1. A null handle reads
// nothing and writes nothing (0).
//
// Writers return 1 when the whole output was written. Line ends are CR LF on
// a binary handle and LF on a text handle; after each one the handle's line
// start is the stream position just past it.
#pragma once

#include "dunmoss/files/fileio.h"

struct Symbol;

// Longest symbol name the reader interns, in characters.
inline constexpr int SFREAD_SYMBOL_MAX = 255;

// Token readers: each first skips white space and '#' comments running to
// the end of their line.

// Optional sign and decimal digits. Stores the value (0 when neither digit nor
// sign came) even on failure; 1 when at least one digit was read. Overflow
// wraps. `value` may be null.
int sfread_int(FileHandle* file, int* value);
// An unsigned decimal ("%u"); a leading '-' negates modulo 2^32.
int sfread_uint(FileHandle* file, unsigned* value);
// Hexadecimal digits 0-9, A-F, a-f, no prefix. `value` may be null.
int sfread_hex(FileHandle* file, int* value);
// A decimal float ("%f": sign, digits, point, exponent).
int sfread_float(FileHandle* file, float* value);
// Optional sign, digits and one decimal point; no exponent. Stores the value
// (0.0 when no digit came) even on failure. `value` may be null.
int sfread_double(FileHandle* file, double* value);
// Three decimals ("%d %d %d"); comments between them are not skipped. 1 only
// when all three were read.
int sfread_3int(FileHandle* file, int* a, int* b, int* c);
// direction 1 reads the triple as sfread_3int; any other writes it as
// sfwrite_3int.
int sfxfer_3int(FileHandle* file, int direction, int* a, int* b, int* c);
// A double-quoted string; a backslash makes the next character literal. Fails
// when the next token is no quoted string, when the file ends before the
// closing quote, or when more than n - 1 characters would be stored.
int sfread_string(FileHandle* file, char* buffer, int n);
// A word up to white space, or a quoted text in which backslash-backslash and
// backslash-quote are the only escapes. A longer word or text gives its first
// n - 1 characters (result 1) and the rest of it is skipped. An empty quoted
// text is a failure.
int sfread_token(FileHandle* file, char* buffer, int n);
// A run of characters up to white space, a zero byte or end of file (the end
// is consumed). Fails when nothing came, or when the word has n characters or
// more (its first n - 1 are stored and n are consumed).
int sfread_word(FileHandle* file, char* buffer, int n);
// A symbol name of up to SFREAD_SYMBOL_MAX characters ending at white space,
// a parenthesis, a zero byte or end of file, interned with getsym. Fails with
// the output unchanged at end of file or before a character that cannot
// begin a symbol ('#', a digit, '+', '-', '"'); fails with the output set to
// nil when a parenthesis stands first (consumed) or the name is too long.
int sfread_symbol(FileHandle* file, Symbol** symbol);

// Line readers (no comment or white-space skip).

// One line without its line end (LF, CR, CR LF or LF CR) into the buffer. A
// longer line gives its first n - 1 characters and goes on at the next call.
// 0 only at end of file with nothing read, or for a missing handle.
int sfread_line(FileHandle* file, char* buffer, int n);
// Skips the rest of the line and consumes its line end, which must be CR LF
// on a binary handle and LF on a text handle; 1 when it was.
int sfskip_line(FileHandle* file);

// Writers.
int sfwrite_int(FileHandle* file, int value);               // "%d "
int sfwrite_uint(FileHandle* file, unsigned value);         // "%u "
int sfwrite_float(FileHandle* file, float value);           // "%f "
int sfwrite_3int(FileHandle* file, int a, int b, int c);    // "%d %d %d "
int sfwrite_padded(FileHandle* file, const char* text, int width);  // "%*s " width - 1
// The text quoted, at most n - 1 of its characters, with a backslash before
// each quote and backslash.
int sfwrite_string(FileHandle* file, const char* text, int n);
// '#', at most n - 1 characters of the text, a line end.
int sfwrite_comment(FileHandle* file, const char* text, int n);
int sfwrite_line(FileHandle* file, const char* text);
int sfwrite_newline(FileHandle* file);
// Blanks up to `column` of the current output line, counted from the line
// start. 0 when the line start is unknown; 1 with nothing written when the
// line is already at or past the column.
int sfpad_column(FileHandle* file, int column);
