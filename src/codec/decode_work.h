// How much work a decode did, counted as it goes. Tests hold a damaged or
// huge stream to these counts to show that it stays cheap, which a clock
// cannot show on a busy machine.
#pragma once

#include <cstdint>

namespace fnw {

struct DecodeWork {
  uint64_t mcusDecoded = 0;  // MCUs handed to the entropy decoder
  uint64_t mcusWalked = 0;   // MCUs the pixel output went through, decoded or not
  uint64_t scansDecoded = 0;
  // Runs of rows, each from a restart interval that starts a row, decoded by
  // a reader of their own so that several threads decode at once. Not work a
  // decode in order does: decodes compared across thread counts leave it out.
  uint64_t segmentsApart = 0;

  DecodeWork& operator+=(const DecodeWork& o) {
    mcusDecoded += o.mcusDecoded;
    mcusWalked += o.mcusWalked;
    scansDecoded += o.scansDecoded;
    segmentsApart += o.segmentsApart;
    return *this;
  }
};

}  // namespace fnw
