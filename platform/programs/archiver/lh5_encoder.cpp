// SPDX-License-Identifier: MIT
#include "platform/programs/archiver/lh5_encoder.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/programs/archiver/lh5_block.h"
#include "platform/programs/archiver/lh5_matches.h"
#include "platform/programs/archiver/lh5_parse.h"

namespace platform::programs {

namespace {

using namespace lh5;

// Rounds of the cheapest parse of each block, the first under the tables of its lazy
// parse, each further one under those of the round before.
constexpr int kBlockRounds = 1;
// Block ends are sought between runs of this many tokens of the stretch's lazy parse.
constexpr std::size_t kSegmentTokens = 1024;
// Places tried for a cut across a long stretch before the search narrows.
constexpr std::size_t kCoarseCuts = 32;
// Room under the token limit for a block's own parse to take more tokens.
constexpr std::size_t kSplitTokens = kMaxBlockTokens / kSegmentTokens * kSegmentTokens - 8192;

// The tokens of a parse, cut into runs of kSegmentTokens, with running symbol counts so that
// any span of runs is counted at once.
class Segments {
 public:
  explicit Segments(const Tokens& tokens) : tokens_(tokens) {
    Frequencies running;
    sums_.push_back(running);
    for (std::size_t t = 0; t < tokens.size(); t += kSegmentTokens) {
      running.Add(tokens, t, std::min(tokens.size(), t + kSegmentTokens));
      sums_.push_back(running);
    }
  }
  std::size_t count() const { return sums_.size() - 1; }
  Frequencies Between(std::size_t a, std::size_t b) const {
    Frequencies f = sums_[b];
    f.Subtract(sums_[a]);
    return f;
  }
  std::size_t TokenAt(std::size_t segment) const {
    return std::min(tokens_.size(), segment * kSegmentTokens);
  }

 private:
  const Tokens& tokens_;
  std::vector<Frequencies> sums_;
};

// The run in (a, b) where a cut gives the two cheapest blocks by estimate: sought every
// `step` runs within [from, to), or 0 when there is none.
std::size_t BestCut(const Segments& segments, std::size_t a, std::size_t b, std::size_t from,
                    std::size_t to, std::size_t step) {
  std::size_t cut = 0;
  double best = 0;
  for (std::size_t s = std::max(from, a + 1); s < std::min(to, b); s += step) {
    const double bits =
        EstimatedBlockBits(segments.Between(a, s)) + EstimatedBlockBits(segments.Between(s, b));
    if (cut == 0 || bits < best) {
      best = bits;
      cut = s;
    }
  }
  return cut;
}

// Cuts runs [a, b) where two blocks cost less than one (or one would hold too many tokens),
// and each side again; appends the run that ends each block. The cut is sought on
// estimates, coarsely over a long stretch and then near the best place, then weighed
// exactly.
void Split(const Segments& segments, std::size_t a, std::size_t b, std::vector<std::size_t>& ends) {
  const Frequencies whole = segments.Between(a, b);
  const std::size_t step = std::max<std::size_t>(1, (b - a) / kCoarseCuts);
  std::size_t cut = BestCut(segments, a, b, a + step, b, step);
  if (step > 1 && cut != 0) cut = BestCut(segments, a, b, cut - step + 1, cut + step, 1);
  const bool worth = cut != 0 && (whole.tokens > kSplitTokens ||
                                  BlockCode(segments.Between(a, cut)).bits() +
                                          BlockCode(segments.Between(cut, b)).bits() <
                                      BlockCode(whole).bits());
  if (!worth) {
    ends.push_back(b);
    return;
  }
  Split(segments, a, cut, ends);
  Split(segments, cut, b, ends);
}

// The stretch offset at which each token starts, and the stretch's end.
std::vector<std::uint32_t> TokenOffsets(const Tokens& tokens) {
  std::vector<std::uint32_t> at(tokens.size() + 1, 0);
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const int c = tokens.code[t];
    at[t + 1] = at[t] + (c < 256 ? 1 : static_cast<std::uint32_t>(c - 256 + kMinMatch));
  }
  return at;
}

// The cheapest tokens of stretch[begin, end) found in `rounds` rounds of the parse, each under
// the tables of the round before, starting from `tokens` of counts `freq` (replaced by the
// best one that a block can hold); the tables of the tokens left.
BlockCode Refine(Parser& parser, std::size_t begin, std::size_t end, int rounds,
                 const Frequencies& freq, Tokens& tokens) {
  BlockCode best(freq);
  BlockCode model = best;
  thread_local Tokens trial;
  for (int round = 0; round < rounds; ++round) {
    trial.Clear();
    parser.Cheapest(begin, end, Costs::Of(model.lengths()), trial);
    Frequencies counts;
    counts.Add(trial, 0, trial.size());
    model = BlockCode(counts);
    if (model.bits() >= best.bits()) break;
    if (trial.size() > kMaxBlockTokens) continue;
    best = model;
    std::swap(tokens, trial);
  }
  return best;
}

// Compresses data[begin..] into `out`, reaching back before `begin` for matches.
void CompressStretch(BitStream& out, std::span<const std::uint8_t> data, std::size_t begin) {
  // Each thread keeps its tables and buffers, so that compressing many small files does
  // not allocate (and fault in) fresh memory for each.
  thread_local Matches matches;
  thread_local Tokens whole;
  thread_local Tokens block;
  thread_local Parser parser;
  const std::span<const std::uint8_t> stretch = data.subspan(begin);
  matches.Find(data, begin);
  parser.Reset(stretch, matches);

  whole.Clear();
  parser.Lazy(0, stretch.size(), whole);

  const Segments segments(whole);
  std::vector<std::size_t> ends;
  Split(segments, 0, segments.count(), ends);
  const std::vector<std::uint32_t> offsets = TokenOffsets(whole);
  std::size_t from = 0;
  for (const std::size_t to : ends) {
    const std::size_t first = segments.TokenAt(from);
    const std::size_t last = segments.TokenAt(to);
    block.Clear();
    block.code.assign(whole.code.begin() + first, whole.code.begin() + last);
    block.position.assign(whole.position.begin() + first, whole.position.begin() + last);
    Refine(parser, offsets[first], offsets[last], kBlockRounds, segments.Between(from, to), block)
        .Write(out, block);
    from = to;
  }
}

}  // namespace

BitStream CompressLh5(std::span<const std::uint8_t> data, std::size_t history) {
  // Written into a stream each thread keeps and handed out as a copy of its size: a stream
  // grown in place holds up to twice its bytes while it waits for the writer.
  thread_local BitStream out;
  out.Clear();
  for (std::size_t at = history; at < data.size(); at += kLh5StretchBytes)
    CompressStretch(out, data.first(std::min(data.size(), at + kLh5StretchBytes)), at);
  return out;
}

}  // namespace platform::programs
