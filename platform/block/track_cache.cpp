// SPDX-License-Identifier: MIT
#include "platform/block/track_cache.h"

#include <algorithm>
#include <cstring>

namespace platform::block {

Fault TrackCache::Probe() {
  const Fault fault = inner_.Probe();
  if (fault != Fault::kNone) Drop();
  return fault;
}

std::uint32_t TrackCache::TrackSectors() {
  if (kept_ == 0 || !inner_.Slow()) return 0;
  if (inner_.Generation() != generation_) {
    Drop();
    generation_ = inner_.Generation();
  }
  const int length = tracks_(inner_.SectorCount());
  if (length <= 0) Drop();
  return length > 0 ? static_cast<std::uint32_t>(length) : 0;
}

const TrackCache::Track* TrackCache::Load(std::uint32_t number, std::uint32_t sectors,
                                          Fault& fault) {
  const auto found = std::find_if(kept_tracks_.begin(), kept_tracks_.end(),
                                  [&](const Track& track) { return track.number == number; });
  if (found != kept_tracks_.end()) {
    kept_tracks_.splice(kept_tracks_.begin(), kept_tracks_, found);
    return &kept_tracks_.front();
  }
  Track track{number, std::vector<std::uint8_t>(sectors * kSectorBytes)};
  fault = inner_.Read(number * sectors, track.bytes);
  if (fault != Fault::kNone) {
    if (fault != Fault::kGeneralFailure) Drop();
    return nullptr;
  }
  kept_tracks_.push_front(std::move(track));
  if (kept_tracks_.size() > kept_) kept_tracks_.pop_back();
  return &kept_tracks_.front();
}

Fault TrackCache::Read(std::uint32_t first, std::span<std::uint8_t> out) {
  const std::uint32_t sectors = TrackSectors();
  const std::uint64_t end = first + out.size() / kSectorBytes;
  if (sectors == 0 || end > inner_.SectorCount()) return inner_.Read(first, out);
  while (out.size() >= kSectorBytes) {
    const std::uint32_t within = first % sectors;
    const std::size_t count = std::min<std::size_t>(out.size() / kSectorBytes, sectors - within);
    const std::span<std::uint8_t> piece = out.first(count * kSectorBytes);
    Fault fault = Fault::kNone;
    if (const Track* track = Load(first / sectors, sectors, fault)) {
      std::memcpy(piece.data(), track->bytes.data() + within * kSectorBytes, piece.size());
    } else {
      // A bad sector elsewhere in the track is no fault of this read: it asks for its own
      // sectors alone, and meets the fault only if it touches one.
      if (fault == Fault::kGeneralFailure) fault = inner_.Read(first, piece);
      if (fault != Fault::kNone) return fault;
    }
    out = out.subspan(piece.size());
    first += static_cast<std::uint32_t>(count);
  }
  return out.empty() ? Fault::kNone : inner_.Read(first, out);
}

Fault TrackCache::Write(std::uint32_t first, std::span<const std::uint8_t> data) {
  const Fault fault = inner_.Write(first, data);
  const std::uint32_t sectors = TrackSectors();
  if (sectors == 0 || kept_tracks_.empty()) return fault;
  if (fault == Fault::kChanged || fault == Fault::kNotReady) {
    Drop();
    return fault;
  }
  const std::uint64_t begin = first;
  const std::uint64_t end = begin + data.size() / kSectorBytes;
  for (auto track = kept_tracks_.begin(); track != kept_tracks_.end();) {
    const std::uint64_t track_begin = static_cast<std::uint64_t>(track->number) * sectors;
    const std::uint64_t from = std::max(begin, track_begin);
    const std::uint64_t to = std::min(end, track_begin + sectors);
    if (from >= to) {
      ++track;
    } else if (fault != Fault::kNone) {
      track = kept_tracks_.erase(track);
    } else {
      std::memcpy(track->bytes.data() + (from - track_begin) * kSectorBytes,
                  data.data() + (from - begin) * kSectorBytes, (to - from) * kSectorBytes);
      ++track;
    }
  }
  return fault;
}

}  // namespace platform::block
