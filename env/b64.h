#ifndef ENV_B64_H
#define ENV_B64_H

/* Base64 (RFC 4648 section 4: "A"-"Z", "a"-"z", "0"-"9", "+", "/", pad "="), working on caller
 * buffers only: never allocates, never writes a terminating NUL, reports a failure as a zero
 * result and an error code. Plain functions with unmangled names.
 *
 * Size protocol: call with a null destination to learn the size needed, then again with a
 * destination of that size.
 *
 * Threads: reentrant; no shared state. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum B64_RC {
    B64_RC_OK = 0,                  /* "Operation was successful" */
    B64_RC_INSUFFICIENT_BUFFER = 1, /* "The given translation buffer was not of sufficient size" */
    B64_RC_TRUNCATED_INPUT = 2,     /* "The input did not represent a fully formed stream of octet couplings" */
    B64_RC_DATA_ERROR = 3           /* "Invalid data" */
} B64_RC;

/* Decoding flags. */
#define B64_F_STOP_ON_UNKNOWN_CHAR 0x100u /* stop at a character outside the alphabet */
#define B64_F_STOP_ON_BAD_CHAR 0x200u     /* stop at a blank (BS, TAB, VT, space) */

/* Encoding line-length selector: the low four bits of the encoding flags. */
#define B64_F_LINE_LEN_USE_PARAM 0u /* the line length argument; negative means 64 */
#define B64_F_LINE_LEN_INFINITE 1u  /* no line breaks */
#define B64_F_LINE_LEN_64 2u
#define B64_F_LINE_LEN_76 3u

/* Encodes `srcSize` bytes without line breaks. Returns the encoded length (the size needed when
 * `dest` is null), or 0 when `destLen` is too small (or the source is empty). */
size_t b64_encode(void const* src, size_t srcSize, char* dest, size_t destLen);

/* As b64_encode with the encoding flags and line length; lines are broken with "\r\n". A selector
 * of 4 to 15 or a line length that is not a multiple of 4 is refused: result 0, code
 * B64_RC_DATA_ERROR. `rc` may be null. */
size_t b64_encode2(void const* src, size_t srcSize, char* dest, size_t destLen, unsigned flags,
                   int lineLen, B64_RC* rc);

/* Decodes; characters outside the alphabet are skipped, decoding ends after the first group that
 * holds "=", and symbols of an incomplete last group are dropped. Returns the number of bytes
 * written (3 * ceil(srcLen / 4) when `dest` is null), or 0 when `destSize` is too small. */
size_t b64_decode(char const* src, size_t srcLen, void* dest, size_t destSize);

/* As b64_decode with the decoding flags. `badChar` (may be null) receives the position of the
 * character that stopped the decoding, else null. `rc` may be null. */
size_t b64_decode2(char const* src, size_t srcLen, void* dest, size_t destSize, unsigned flags,
                   char const** badChar, B64_RC* rc);

/* The text of a code; "" for an unknown code. */
char const* b64_getErrorString(B64_RC code);
/* The length of that text; 0 for an unknown code. */
size_t b64_getErrorStringLength(B64_RC code);

#ifdef __cplusplus
}
#endif

#endif /* ENV_B64_H */
