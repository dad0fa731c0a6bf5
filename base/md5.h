// MD5 (RFC 1321) and its upper-case hex digest, used for the login credential digest.
#pragma once

// Any thread; the context lives with the caller.
struct SMD5Context {
    unsigned int count[2];  // byte count, low word first
    unsigned int state[4];
    unsigned char buffer[64];
};

void SMD5Init(SMD5Context* ctx);
void SMD5Update(SMD5Context* ctx, const void* data, unsigned int len);
void SMD5Final(SMD5Context* ctx, unsigned char digest[16]);

// Writes the digest of `len` bytes as 32 upper-case hex digits and a NUL, only when outSize > 32;
// a smaller buffer is left untouched.
void SMD5String(const void* data, unsigned int len, char* out, unsigned int outSize);
