// A check of the Vorbis setup headers of an Ogg image before the decoder library sees them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "file/sfile.h"

// True when the setup packet holds nothing the decoder library cannot be trusted with. The
// library divides by a codebook's dimension count and loops on it, so a vector codebook of no
// dimensions, or a residue or floor that decodes vectors through a book without values, is
// refused; so is a book whose codeword lengths do not fill its code tree (the library then
// decodes with that book and every later one emptied), and a setup that ends before its residues.
bool SVorbisSetupUsable(const uint8_t* packet, size_t size);

// Walks every logical stream of the Ogg image in the file and checks each Vorbis setup packet
// with SVorbisSetupUsable: the streams met reading from the start, and those beginning at any
// first page hidden in another page's body (a seek can reach them); a file with more than 64
// first pages is refused. Leaves the file at its start.
bool SOggSetupsUsable(SFile* file);
