// SPDX-License-Identifier: MIT
// The -lh5- writer side by side with gzip -6 and Debian's jlha, on corpora built from files
// every Debian machine with a compiler has: the licence texts, the Perl library and
// /usr/bin/cmake (the mixed corpus, 0), and the C headers of /usr/include (1).
//
//   Codec/...      our compressor on one thread over the corpus joined into one stream (in
//                  pieces as lha a cuts a member), and gzip -6 as a whole process on the
//                  same stream (bytes_per_second, ratio); that stream decoded by our decoder
//                  and by liblhasa's (bytes_per_second of output)
//   Archive/...    the whole `lha a /x` of a corpus tree through the machine, on 1 thread, 4
//                  and every core it may use, jlha's -lh5- archive of the same tree (packed =
//                  archive size) and `tar | gzip -6` of the tree; lha's runs say their size against
//                  jlha's (vs_jlha) and their wall time against tar | gzip -6's (vs_tar_gzip6)
//   Licence        /usr/share/common-licenses/GPL-2 (18092 bytes on Debian) in -lh5- data
//                  bytes: 6900 or fewer is below what every historic LZH tool made of it
//   PeakMemory/... quelm-dos archiving the corpus, the corpus plus a 256 MiB file, and 100,000
//                  small files in one folder (2) and in 1,000 folders of 100 (3): its peak
//                  resident size (maxrss_kib), which should not grow with the file nor with the
//                  files in a folder: at most 16 MB and 4 MB for each worker (workers)
//   Extract/...    `lha e /x` of the corpus' archive through the machine on every core, and
//                  bsdtar -x of the same archive (wall time, side by side)
//   ExtractPeak/.. quelm-dos extracting the corpus' archive, and the archive with the
//                  256 MiB file in it: its peak resident size
#include <benchmark/benchmark.h>
#include <lhasa.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <thread>

#include "platform/machine/machine.h"
#include "platform/programs/archiver/lh5_decoder.h"
#include "platform/programs/archiver/lh5_encoder.h"
#include "platform/programs/archiver/lha_command.h"
#include "platform/programs/archiver/worker_pool.h"
#include "platform/programs/common/crc.h"
#include "platform/replay/headless_console.h"
#include "platform/shell/streams.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::programs;

namespace {

struct Corpus {
  fs::path home;
  fs::path tree;    // C:\CORPUS on the host
  fs::path joined;  // every file of the tree, one after the other
  std::uint64_t bytes = 0;

  // A copy of the host's `sources` (folders copied whole, files as they are) under CORPUS.
  Corpus(const std::string& name, std::initializer_list<const char*> sources) {
    home = fs::temp_directory_path() / ("quelm-lzh-bench-" + name + "-" + std::to_string(getpid()));
    tree = home / "C" / "CORPUS";
    fs::create_directories(tree);
    for (const char* source : sources) {
      fs::copy(source, tree / fs::path(source).filename(),
               fs::copy_options::recursive | fs::copy_options::skip_symlinks);
    }
    joined = home / "corpus.all";
    std::ofstream out(joined, std::ios::binary);
    for (const auto& entry : fs::recursive_directory_iterator(tree)) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      out << in.rdbuf();
      bytes += entry.file_size();
    }
  }
  ~Corpus() { fs::remove_all(home); }
};

Corpus& TheCorpus() {
  static Corpus corpus("mixed",
                       {"/usr/share/common-licenses", "/usr/share/perl", "/usr/bin/cmake"});
  return corpus;
}

// Many small files of C: the host's headers.
Corpus& HeaderCorpus() {
  static Corpus corpus("headers", {"/usr/include"});
  return corpus;
}

// The corpus an Archive run's first argument names: 0 the mixed one, 1 the headers.
Corpus& CorpusOf(std::int64_t which) { return which == 0 ? TheCorpus() : HeaderCorpus(); }

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A fresh machine whose C: is the host folder `drive_c`, running lha with `tail` in C:'s
// directory `folder`.
int RunLha(const fs::path& drive_c, const std::string& tail, unsigned threads = 0,
           const std::string& folder = "\\") {
  HeadlessConsole console;
  MachineSettings settings;
  settings.home = drive_c.parent_path();
  settings.drives['C'] = {DriveSetting::Kind::kFolder, drive_c};
  settings.clock = DateTime{2026, 12, 21, 10, 0, 0};
  Machine machine(settings, console);
  shell::NulInput in;
  shell::NulOutput out;
  VirtualTimer timer;
  machine.dos().ChangeDirectory(folder);
  shell::ProgramContext context{machine.dos(),      console.tty(), in,    out,
                                machine.calendar(), timer,         "lha", tail};
  const auto command = ParseLhaCommand(tail);
  return command->command == 'a' ? LhaAdd(context, *command, AddOptions{threads})
                                 : LhaExtract(context, *command);
}

// `lha a /x` of C:\CORPUS on a fresh machine over the corpus' folder; returns the archive size.
std::uint64_t ArchiveCorpus(const fs::path& home, unsigned threads) {
  RunLha(home / "C", "a /x BENCH c:\\corpus\\*.*", threads);
  const fs::path archive = home / "C" / "BENCH.LZH";
  const std::uint64_t size = fs::file_size(archive);
  fs::remove(archive);
  return size;
}

void CodecLh5(benchmark::State& state) {
  const std::string data = Slurp(TheCorpus().joined);
  std::uint64_t packed = 0;
  for (auto _ : state) {
    BitStream out;
    for (std::size_t at = 0; at < data.size(); at += 1 << 20) {
      const std::size_t before = std::min(at, kLh5History);
      const std::size_t n = std::min<std::size_t>(1 << 20, data.size() - at);
      out.Append(CompressLh5(Bytes(data.data() + at - before, before + n), before));
    }
    packed = out.Finish().size();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["ratio"] = static_cast<double>(packed) / static_cast<double>(data.size());
}

// The corpus joined and packed into one -lh5- stream, made once.
const std::pair<std::string, std::string>& PackedCorpus() {
  static const auto packed = [] {
    std::string data = Slurp(TheCorpus().joined);
    std::string stream = CompressLh5(Bytes(data.data(), data.size())).Finish();
    return std::pair{std::move(data), std::move(stream)};
  }();
  return packed;
}

// Feeds `stream` to a decoder from a position of its own.
struct StreamInput {
  const std::string& stream;
  std::size_t at = 0;
  std::size_t Give(void* to, std::size_t n) {
    n = std::min(n, stream.size() - at);
    std::memcpy(to, stream.data() + at, n);
    at += n;
    return n;
  }
};

void CodecDecodeOwn(benchmark::State& state) {
  const auto& [data, stream] = PackedCorpus();
  std::string out(1 << 16, '\0');
  for (auto _ : state) {
    StreamInput input{stream};
    lh5::Decoder decoder(
        [&](std::span<std::uint8_t> piece) { return input.Give(piece.data(), piece.size()); },
        1 << 16, data.size());
    std::size_t total = 0;
    while (const std::size_t n = decoder.Read(out)) total += n;
    if (total != data.size()) state.SkipWithError("short");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void CodecDecodeLibrary(benchmark::State& state) {
  const auto& [data, stream] = PackedCorpus();
  std::string out(1 << 16, '\0');
  std::string method = "-lh5-";
  for (auto _ : state) {
    StreamInput input{stream};
    LHADecoder* decoder = lha_decoder_new(
        lha_decoder_for_name(method.data()),
        [](void* to, std::size_t n, void* self) {
          return static_cast<StreamInput*>(self)->Give(to, n);
        },
        &input, data.size());
    std::size_t total = 0;
    while (const std::size_t n =
               lha_decoder_read(decoder, reinterpret_cast<std::uint8_t*>(out.data()), out.size()))
      total += n;
    lha_decoder_free(decoder);
    if (total != data.size()) state.SkipWithError("short");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void CodecGzip6(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const fs::path out = corpus.home / "corpus.gz";
  for (auto _ : state) {
    if (std::system(
            ("gzip -6 -c '" + corpus.joined.string() + "' > '" + out.string() + "'").c_str()) !=
        0) {
      state.SkipWithError("gzip failed");
    }
  }
  const double size = static_cast<double>(fs::file_size(corpus.joined));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["packed"] = static_cast<double>(fs::file_size(out));
  state.counters["ratio"] = static_cast<double>(fs::file_size(out)) / size;
}

// jlha's -lh5- archive of the corpus tree, made once: its size and the seconds it took.
struct JlhaRun {
  std::uint64_t packed = 0;
  double seconds = 0;
};
JlhaRun RunJlha(const Corpus& corpus) {
  {
    const fs::path archive = corpus.home / "jlha.lzh";
    const std::string command = "cd '" + (corpus.home / "C").string() + "' && jlha a '" +
                                archive.string() + "' $(find CORPUS -type f) > /dev/null 2>&1";
    const auto start = std::chrono::steady_clock::now();
    const bool ok = std::system(command.c_str()) == 0;
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    JlhaRun result{ok ? fs::file_size(archive) : 0, took.count()};
    fs::remove(archive);
    return result;
  }
}
const JlhaRun& Jlha(std::int64_t which) {
  static std::map<std::int64_t, JlhaRun> runs;
  auto run = runs.find(which);
  if (run == runs.end()) run = runs.emplace(which, RunJlha(CorpusOf(which))).first;
  return run->second;
}

// `tar | gzip -6` of the corpus tree (gzip on one core), the best of three: seconds, size.
struct TarGzipRun {
  std::uint64_t packed = 0;
  double seconds = 0;
};
TarGzipRun RunTarGzip6(const Corpus& corpus) {
  {
    const fs::path out = corpus.home / "corpus.tar.gz";
    const std::string command = "tar -cf - -C '" + (corpus.home / "C").string() +
                                "' CORPUS | gzip -6 > '" + out.string() + "'";
    TarGzipRun result;
    for (int i = 0; i < 3; ++i) {
      const auto start = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) != 0) return TarGzipRun{};
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
      if (i == 0 || took.count() < result.seconds) result.seconds = took.count();
    }
    result.packed = fs::file_size(out);
    fs::remove(out);
    return result;
  }
}
const TarGzipRun& TarGzip6(std::int64_t which) {
  static std::map<std::int64_t, TarGzipRun> runs;
  auto run = runs.find(which);
  if (run == runs.end()) run = runs.emplace(which, RunTarGzip6(CorpusOf(which))).first;
  return run->second;
}

void ArchiveLha(benchmark::State& state) {
  const Corpus& corpus = CorpusOf(state.range(0));
  const unsigned threads =
      state.range(1) == 0 ? UsableCores() : static_cast<unsigned>(state.range(1));
  std::uint64_t packed = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    packed = ArchiveCorpus(corpus.home, threads);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    seconds += took.count();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
  state.counters["threads"] = threads;
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["vs_jlha"] =
      static_cast<double>(packed) / static_cast<double>(Jlha(state.range(0)).packed);
  state.counters["vs_tar_gzip6"] =
      seconds / static_cast<double>(state.iterations()) / TarGzip6(state.range(0)).seconds;
}

void ArchiveJlha(benchmark::State& state) {
  const JlhaRun& run = Jlha(state.range(0));
  for (auto _ : state) state.SetIterationTime(run.seconds);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * CorpusOf(state.range(0)).bytes));
  state.counters["packed"] = static_cast<double>(run.packed);
}

void ArchiveTarGzip6(benchmark::State& state) {
  const TarGzipRun& run = TarGzip6(state.range(0));
  for (auto _ : state) state.SetIterationTime(run.seconds);
  state.SetBytesProcessed(
      static_cast<std::int64_t>(state.iterations() * CorpusOf(state.range(0)).bytes));
  state.counters["packed"] = static_cast<double>(run.packed);
}

void Licence(benchmark::State& state) {
  const std::string gpl = Slurp("/usr/share/common-licenses/GPL-2");
  std::size_t packed = 0;
  for (auto _ : state) packed = CompressLh5(Bytes(gpl.data(), gpl.size())).Finish().size();
  state.counters["packed"] = static_cast<double>(packed);
  state.counters["original"] = static_cast<double>(gpl.size());
}

// 256 MiB of mostly compressible bytes.
void WriteBigFile(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::mt19937 engine(1);
  std::string block(1 << 20, '\0');
  for (int i = 0; i < 256; ++i) {
    for (std::size_t j = 0; j < block.size(); ++j)
      block[j] = static_cast<char>(j % 97 == 0 ? engine() : j / 7);
    out << block;
  }
}

// The peak resident size in KiB of quelm-dos running `script` on a machine whose C: is
// `drive_c`, as time(1) measures it: a child forked from this process would count this
// process's own memory (the archives made here before) as its own.
long DosPeak(const fs::path& drive_c, const std::string& script) {
  const fs::path home = drive_c.parent_path();
  std::ofstream(home / "script.txt", std::ios::binary) << script;
  const std::string command = "QUELM_HOME='" + home.string() + "' QUELM_DRIVE_C='" +
                              drive_c.string() + "' /usr/bin/time -f %M -o '" +
                              (home / "peak.txt").string() + "' " QUELM_DOS_BINARY " < '" +
                              (home / "script.txt").string() + "' > /dev/null";
  if (std::system(command.c_str()) != 0) return -1;
  long peak = -1;
  std::ifstream(home / "peak.txt") >> peak;
  return peak;
}

// Archives the corpus (and, with `big`, a 256 MiB file beside it) in a process of its own and
// returns its peak resident size in KiB.
long ArchivingPeak(bool big) {
  const Corpus& corpus = TheCorpus();
  const fs::path extra = corpus.tree / "BIG.BIN";
  if (big) WriteBigFile(extra);
  const long peak = DosPeak(corpus.home / "C", "lha a /x BENCH c:\\corpus\\*.*\r\nexit\r\n");
  fs::remove(extra);
  fs::remove(corpus.home / "C" / "BENCH.LZH");
  return peak;
}

// Archives 100,000 small files in a process of its own, in one folder or in 1,000 folders of
// 100, and returns its peak resident size in KiB.
long ManyFilesPeak(bool one_folder) {
  const fs::path home =
      fs::temp_directory_path() / ("quelm-lzh-bench-many-" + std::to_string(getpid()));
  const fs::path tree = home / "C" / "CORPUS";
  for (int i = 0; i < 100000; ++i) {
    const fs::path folder = one_folder ? tree : tree / ("D" + std::to_string(i / 100));
    if (i % 100 == 0) fs::create_directories(folder);
    std::ofstream(folder / ("F" + std::to_string(i) + ".TXT")) << "file " << i << "\n";
  }
  const long peak = DosPeak(home / "C", "lha a /x BENCH c:\\corpus\\*.*\r\nexit\r\n");
  fs::remove_all(home);
  return peak;
}

void PeakMemory(benchmark::State& state) {
  long peak = 0;
  for (auto _ : state) {
    peak = state.range(0) < 2 ? ArchivingPeak(state.range(0) != 0)
                              : ManyFilesPeak(state.range(0) == 2);
  }
  if (peak < 0) state.SkipWithError("quelm-dos or time(1) failed");
  state.counters["maxrss_kib"] = static_cast<double>(peak);
  state.counters["workers"] = UsableCores();
}

// The corpus' archive (with `big`, a 256 MiB file beside the tree as well), made once, at
// home/E/BENCH.LZH or home/E/BIG.LZH on the extraction machine's C:.
fs::path CorpusArchive(bool big) {
  const Corpus& corpus = TheCorpus();
  const fs::path archive = corpus.home / "E" / (big ? "BIG.LZH" : "BENCH.LZH");
  if (fs::exists(archive)) return archive;
  fs::create_directories(archive.parent_path());
  const fs::path extra = corpus.tree / "BIG.BIN";
  if (big) WriteBigFile(extra);
  RunLha(corpus.home / "C", "a /x BENCH c:\\corpus\\*.*");
  fs::remove(extra);
  fs::rename(corpus.home / "C" / "BENCH.LZH", archive);
  return archive;
}

// An empty C:\OUT beside the archive on the extraction machine.
fs::path FreshOutput() {
  const fs::path out = TheCorpus().home / "E" / "OUT";
  fs::remove_all(out);
  fs::create_directories(out);
  return out;
}

void ExtractLha(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const fs::path archive = CorpusArchive(false);
  for (auto _ : state) {
    state.PauseTiming();
    FreshOutput();
    state.ResumeTiming();
    if (RunLha(corpus.home / "E", "e /x \\BENCH.LZH", 0, "\\OUT") != 0)
      state.SkipWithError("lha e failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
  state.counters["archive"] = static_cast<double>(fs::file_size(archive));
}

void ExtractBsdtar(benchmark::State& state) {
  const Corpus& corpus = TheCorpus();
  const fs::path archive = CorpusArchive(false);
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path out = FreshOutput();
    state.ResumeTiming();
    const std::string command =
        "cd '" + out.string() + "' && bsdtar -xf '" + archive.string() + "'";
    if (std::system(command.c_str()) != 0) state.SkipWithError("bsdtar failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * corpus.bytes));
}

void ExtractPeak(benchmark::State& state) {
  const bool big = state.range(0) != 0;
  const fs::path archive = CorpusArchive(big);
  long peak = 0;
  for (auto _ : state) {
    FreshOutput();
    peak = DosPeak(TheCorpus().home / "E",
                   "cd \\OUT\r\nlha e /x \\" + archive.filename().string() + "\r\nexit\r\n");
  }
  if (peak < 0) state.SkipWithError("quelm-dos or time(1) failed");
  state.counters["maxrss_kib"] = static_cast<double>(peak);
  state.counters["archive"] = static_cast<double>(fs::file_size(archive));
}

}  // namespace

BENCHMARK(CodecLh5)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CodecGzip6)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CodecDecodeOwn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(CodecDecodeLibrary)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ArchiveLha)
    ->ArgsProduct({{0, 1}, {1, 4, 0}})
    ->ArgNames({"corpus", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK(ArchiveJlha)
    ->DenseRange(0, 1)
    ->ArgName("corpus")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(ArchiveTarGzip6)
    ->DenseRange(0, 1)
    ->ArgName("corpus")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);
BENCHMARK(Licence)->Iterations(1);
BENCHMARK(PeakMemory)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);
BENCHMARK(ExtractLha)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ExtractBsdtar)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(ExtractPeak)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_MAIN();
