#include "console/fat_drive.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace letter {

int MemorySectors::ReadAt(uint64_t offset, uint8_t* buffer, size_t size) {
  if (offset > bytes_.size() || size > bytes_.size() - offset) return kGeneralFailure;
  if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
  return 0;
}

namespace {

constexpr size_t kBootSectorSize = 512;
constexpr uint32_t kEntrySize = 32;
constexpr size_t kNameSize = 11;  // eight for the name, three for the extension, blank-padded
// From this many clusters on the table has 16-bit entries, and from the
// second on it would be FAT32, which no diskette uses.
constexpr uint64_t kFat16Clusters = 4085;
constexpr uint64_t kFat32Clusters = 65525;

constexpr uint8_t kVolumeLabel = 0x08;
constexpr uint8_t kDirectory = 0x10;
constexpr uint8_t kEndOfFolder = 0x00;
constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kStandsForE5 = 0x05;  // a first byte of 0xE5 is kept as this

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return static_cast<uint32_t>(Le16(p) | Le16(p + 2) << 16); }

// What the boot sector (or, without one, the media byte) says of the volume.
struct Parameters {
  uint32_t bytes_per_sector;
  uint32_t sectors_per_cluster;
  uint32_t reserved_sectors;
  uint32_t fats;
  uint32_t root_entries;
  uint32_t total_sectors;
  uint32_t sectors_per_fat;
};

bool PowerOfTwo(uint32_t value) { return value != 0 && (value & (value - 1)) == 0; }

bool SectorSizeIsValid(uint32_t bytes) { return bytes >= 512 && bytes <= 4096 && PowerOfTwo(bytes); }

// The boot sector's parameter block, if it has one. A sector size that no
// DOS diskette ever had means there is none, as on the first diskettes,
// whose boot sector is all code.
bool FromBootSector(const uint8_t* boot, Parameters* parameters) {
  const uint32_t bytes_per_sector = Le16(boot + 11);
  if (!SectorSizeIsValid(bytes_per_sector)) return false;
  const uint32_t small_total = Le16(boot + 19);
  *parameters = Parameters{bytes_per_sector, boot[13],   Le16(boot + 14),
                           boot[16],         Le16(boot + 17), small_total != 0 ? small_total : Le32(boot + 32),
                           Le16(boot + 22)};
  return true;
}

// The diskettes whose boot sector may hold no parameters, known by the media
// byte that opens their table and, where two sizes share a byte, by the size
// of the medium.
struct KnownDiskette {
  uint8_t media;
  uint64_t size;  // 0: the byte alone tells
  Parameters parameters;
};

constexpr KnownDiskette kKnownDiskettes[] = {
    {0xFE, 0, {512, 1, 1, 2, 64, 320, 1}},              // 160 KB, one side, 8 sectors a track
    {0xFC, 0, {512, 1, 1, 2, 64, 360, 2}},              // 180 KB, one side, 9 sectors
    {0xFF, 0, {512, 2, 1, 2, 112, 640, 1}},             // 320 KB, two sides, 8 sectors
    {0xFD, 0, {512, 2, 1, 2, 112, 720, 2}},             // 360 KB, two sides, 9 sectors
    {0xF9, 737280, {512, 2, 1, 2, 112, 1440, 3}},       // 720 KB
    {0xF9, 1228800, {512, 1, 1, 2, 224, 2400, 7}},      // 1.2 MB
    {0xF0, 1474560, {512, 1, 1, 2, 224, 2880, 9}},      // 1.44 MB
    {0xF0, 2949120, {512, 2, 1, 2, 240, 5760, 9}},      // 2.88 MB
};

// `fat_start` is the first three bytes after the boot sector, where the
// table begins on these diskettes: the media byte and two bytes of 0xFF.
bool FromMediaByte(const uint8_t* fat_start, uint64_t medium_size, Parameters* parameters) {
  if (fat_start[1] != 0xFF || fat_start[2] != 0xFF) return false;
  for (const KnownDiskette& known : kKnownDiskettes) {
    if (known.media == fat_start[0] && (known.size == 0 || known.size == medium_size)) {
      *parameters = known.parameters;
      return true;
    }
  }
  return false;
}

// Where everything lies, in bytes from the start of the medium.
struct Layout {
  uint64_t fat_offset;
  uint32_t fat_bytes;  // of the first table: what maps the clusters there are
  uint64_t root_offset;
  uint32_t root_bytes;
  uint64_t data_offset;
  uint32_t bytes_per_sector;
  uint32_t cluster_bytes;
  uint32_t last_cluster;  // clusters are numbered from 2 to this
  bool fat16;
};

// The layout the parameters give, or false when they describe no FAT12 or
// FAT16 volume whose parts all lie within its own sectors.
bool Lay(const Parameters& p, Layout* layout) {
  if (!SectorSizeIsValid(p.bytes_per_sector)) return false;
  if (!PowerOfTwo(p.sectors_per_cluster) || p.sectors_per_cluster > 128) return false;
  // No root entries or no sectors per table is how FAT32 marks itself.
  if (p.reserved_sectors == 0 || p.fats == 0 || p.root_entries == 0 || p.sectors_per_fat == 0) return false;
  const uint64_t sector = p.bytes_per_sector;
  const uint64_t root_bytes = uint64_t{p.root_entries} * kEntrySize;
  const uint64_t root_sectors = (root_bytes + sector - 1) / sector;
  const uint64_t data_sector = p.reserved_sectors + uint64_t{p.fats} * p.sectors_per_fat + root_sectors;
  if (data_sector >= p.total_sectors) return false;
  const uint64_t clusters = (p.total_sectors - data_sector) / p.sectors_per_cluster;
  if (clusters == 0 || clusters >= kFat32Clusters) return false;
  const bool fat16 = clusters >= kFat16Clusters;
  // Entries 0 and 1 come before the first cluster's.
  const uint64_t fat_bytes = fat16 ? (clusters + 2) * 2 : ((clusters + 2) * 3 + 1) / 2;
  if (fat_bytes > p.sectors_per_fat * sector) return false;
  *layout = Layout{p.reserved_sectors * sector,
                   static_cast<uint32_t>(fat_bytes),
                   (data_sector - root_sectors) * sector,
                   static_cast<uint32_t>(root_bytes),
                   data_sector * sector,
                   p.bytes_per_sector,
                   p.bytes_per_sector * p.sectors_per_cluster,
                   static_cast<uint32_t>(clusters + 1),
                   fat16};
  return true;
}

// `name` as it stands in a folder entry, upper case and blank-padded, or
// false when it is no 8.3 name and so can be on no diskette.
bool ShortName(std::string_view name, uint8_t* key) {
  std::memset(key, ' ', kNameSize);
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  auto copy = [](std::string_view part, uint8_t* to) {
    for (char c : part) {
      const auto byte = static_cast<uint8_t>(c);
      if (byte <= ' ' || byte == 0x7F || std::strchr("\"*+,./:;<=>?[\\]|", byte) != nullptr) return false;
      *to++ = byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 'a' + 'A') : byte;
    }
    return true;
  };
  return copy(base, key) && copy(extension, key + 8);
}

// DOS writes names in upper case; another system may not have.
bool SameName(const uint8_t* entry, const uint8_t* key) {
  for (size_t i = 0; i < kNameSize; ++i) {
    uint8_t byte = i == 0 && entry[0] == kStandsForE5 ? kDeleted : entry[i];
    if (byte >= 'a' && byte <= 'z') byte = static_cast<uint8_t>(byte - 'a' + 'A');
    if (byte != key[i]) return false;
  }
  return true;
}

}  // namespace

struct FatDrive::Volume {
  std::shared_ptr<Sectors> sectors;
  Layout layout;
  std::vector<uint8_t> fat;  // the first table, as far as it maps clusters

  // The table's entry for `cluster`, one that is there.
  uint32_t Next(uint32_t cluster) const {
    if (layout.fat16) return Le16(&fat[size_t{cluster} * 2]);
    const uint16_t pair = Le16(&fat[cluster + cluster / 2]);
    return cluster % 2 == 0 ? pair & 0xFFFu : pair >> 4;
  }
  // Free (0), reserved (1), bad, the end of a chain and numbers beyond the
  // last cluster all fall outside.
  bool HoldsData(uint32_t cluster) const { return cluster >= 2 && cluster <= layout.last_cluster; }
  uint64_t ClusterOffset(uint32_t cluster) const {
    return layout.data_offset + uint64_t{cluster - 2} * layout.cluster_bytes;
  }
};

namespace {

// One file, read along its chain of clusters up to its size. A chain that
// breaks off, strays or comes back to a cluster it has passed is a read
// error where the reading reaches it; what lies past the size is never looked at.
class FatFile : public DriveFile {
 public:
  FatFile(std::shared_ptr<const FatDrive::Volume> volume, uint32_t first_cluster, uint32_t size)
      : volume_(std::move(volume)),
        first_cluster_(first_cluster),
        size_(size),
        in_cluster_(volume_->layout.cluster_bytes),
        visited_(size_t{volume_->layout.last_cluster} + 1) {}

  // What was read before a failure is handed out first; the failure comes
  // with the next read, so the reader sees the file up to the bad spot.
  // Clusters that follow one another on the disk are read in one go.
  int Read(uint8_t* buffer, size_t size, size_t* count) override {
    *count = 0;
    const uint32_t cluster_bytes = volume_->layout.cluster_bytes;
    while (*count < size && position_ < size_) {
      if (in_cluster_ == cluster_bytes) {
        const uint32_t next = cluster_ == 0 ? first_cluster_ : volume_->Next(cluster_);
        if (!volume_->HoldsData(next) || visited_[next]) return *count > 0 ? 0 : kGeneralFailure;
        visited_[next] = true;
        cluster_ = next;
        in_cluster_ = 0;
      }
      const size_t wanted = std::min(size - *count, size_t{size_ - position_});
      const uint32_t last = RunEnd(wanted);
      size_t part = std::min(wanted, size_t{last - cluster_ + 1} * cluster_bytes - in_cluster_);
      const uint64_t offset = volume_->ClusterOffset(cluster_) + in_cluster_;
      if (int error = volume_->sectors->ReadAt(offset, buffer + *count, part); error != 0) {
        // Of a run that fails, the clusters before the bad one still count.
        part = std::min(wanted, size_t{cluster_bytes - in_cluster_});
        if (last == cluster_ || volume_->sectors->ReadAt(offset, buffer + *count, part) != 0) {
          return *count > 0 ? 0 : error;
        }
      }
      const uint64_t end = uint64_t{in_cluster_} + part;
      const uint32_t passed = static_cast<uint32_t>((end - 1) / cluster_bytes);
      for (uint32_t cluster = cluster_ + 1; cluster <= cluster_ + passed; ++cluster) visited_[cluster] = true;
      cluster_ += passed;
      in_cluster_ = static_cast<uint32_t>(end - uint64_t{passed} * cluster_bytes);
      *count += part;
      position_ += static_cast<uint32_t>(part);
    }
    return 0;
  }

 private:
  // The last cluster of the run from `cluster_` on, along the chain and
  // next to each other on the disk, that `wanted` bytes from here reach into.
  uint32_t RunEnd(size_t wanted) const {
    const uint32_t cluster_bytes = volume_->layout.cluster_bytes;
    uint32_t last = cluster_;
    for (uint64_t reach = cluster_bytes - in_cluster_; reach < wanted; reach += cluster_bytes) {
      const uint32_t next = volume_->Next(last);
      if (next != last + 1 || !volume_->HoldsData(next) || visited_[next]) break;
      last = next;
    }
    return last;
  }

  std::shared_ptr<const FatDrive::Volume> volume_;
  uint32_t first_cluster_;
  uint32_t size_;
  uint32_t position_ = 0;
  uint32_t cluster_ = 0;     // 0 before the first
  uint32_t in_cluster_;      // bytes of `cluster_` read; a whole cluster means go on to the next
  std::vector<bool> visited_;
};

// Sectors read from an open image file or block device, never written.
class DescriptorSectors : public Sectors {
 public:
  explicit DescriptorSectors(int fd) : fd_(fd) {}
  DescriptorSectors(const DescriptorSectors&) = delete;
  DescriptorSectors& operator=(const DescriptorSectors&) = delete;
  ~DescriptorSectors() override { close(fd_); }

  int ReadAt(uint64_t offset, uint8_t* buffer, size_t size) override {
    while (size > 0) {
      if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return kGeneralFailure;
      const ssize_t got = pread(fd_, buffer, size, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return ReadError(errno);
      if (got == 0) return kGeneralFailure;  // the medium ends before the volume does
      buffer += got;
      size -= static_cast<size_t>(got);
      offset += static_cast<uint64_t>(got);
    }
    return 0;
  }

  std::optional<uint64_t> Size() override {
    struct stat status;
    if (fstat(fd_, &status) != 0) return std::nullopt;
    if (S_ISREG(status.st_mode)) return static_cast<uint64_t>(status.st_size);
    // A drive without a diskette may say 0, which is no size.
    const off_t end = lseek(fd_, 0, SEEK_END);
    if (end <= 0) return std::nullopt;
    return static_cast<uint64_t>(end);
  }

  // What a diskette drive reports for what the host says.
  static int ReadError(int error) {
    switch (error) {
#ifdef ENOMEDIUM
      case ENOMEDIUM:
#endif
      case ENXIO:
      case ENODEV:
        return kDriveNotReady;
      case EACCES:
      case EPERM:
        return kAccessDenied;
      default:
        return kGeneralFailure;
    }
  }

 private:
  int fd_;
};

// Opens the image or device for reading only. A device could keep the open
// waiting for a medium, so it is opened without waiting, then read normally.
int InsertFrom(const std::string& path, std::unique_ptr<Sectors>* sectors) {
  int fd;
  do {
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    // An image that has gone away is a drive with nothing in it.
    return errno == ENOENT || errno == ENOTDIR ? kDriveNotReady : DescriptorSectors::ReadError(errno);
  }
  auto opened = std::make_unique<DescriptorSectors>(fd);
  // Anything else (a FIFO, a terminal) could block the program or read the
  // reader's keys.
  struct stat status;
  if (fstat(fd, &status) != 0) return kGeneralFailure;
  if (!S_ISREG(status.st_mode) && !S_ISBLK(status.st_mode)) return kAccessDenied;
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  *sectors = std::move(opened);
  return 0;
}

}  // namespace

FatDrive::FatDrive(std::unique_ptr<Sectors> sectors) {
  auto held = std::make_shared<std::unique_ptr<Sectors>>(std::move(sectors));
  insert_ = [held](std::unique_ptr<Sectors>* out) {
    if (!*held) return kDriveNotReady;
    *out = std::move(*held);
    return 0;
  };
}

FatDrive::~FatDrive() = default;

int FatDrive::Mount() {
  // Once inserted the medium stays: a boot sector that could not be read or
  // made no sense is read again at the next open, as after a diskette change.
  if (!sectors_) {
    std::unique_ptr<Sectors> inserted;
    if (int error = insert_(&inserted); error != 0) return error;
    sectors_ = std::move(inserted);
  }
  // Too short to hold a boot sector, it holds no diskette at all: that is
  // the medium itself, not a read that failed.
  const std::optional<uint64_t> size = sectors_->Size();
  if (size && *size < kBootSectorSize) return kUnknownMedia;
  uint8_t boot[kBootSectorSize];
  if (int error = sectors_->ReadAt(0, boot, sizeof boot); error != 0) return error;
  Parameters parameters;
  if (!FromBootSector(boot, &parameters)) {
    uint8_t fat_start[3];
    if (int error = sectors_->ReadAt(kBootSectorSize, fat_start, sizeof fat_start); error != 0) return error;
    if (!FromMediaByte(fat_start, size.value_or(0), &parameters)) return kUnknownMedia;
  }
  Layout layout;
  if (!Lay(parameters, &layout)) return kUnknownMedia;
  std::vector<uint8_t> fat(layout.fat_bytes);
  if (int error = sectors_->ReadAt(layout.fat_offset, fat.data(), fat.size()); error != 0) return error;
  volume_ = std::make_shared<const Volume>(Volume{sectors_, layout, std::move(fat)});
  return 0;
}

int FatDrive::Ready() { return volume_ ? 0 : Mount(); }

int FatDrive::Open(std::string_view name, std::unique_ptr<DriveFile>* file) {
  if (int error = Ready(); error != 0) return error;
  uint8_t key[kNameSize];
  if (!ShortName(name, key)) return kFileNotFound;

  // The root folder is read a sector at a time, as far as its end mark.
  const Layout& layout = volume_->layout;
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  for (uint32_t done = 0; done < layout.root_bytes;) {
    const uint32_t part = std::min(layout.bytes_per_sector, layout.root_bytes - done);
    if (int error = volume_->sectors->ReadAt(layout.root_offset + done, sector.data(), part); error != 0) {
      return error;
    }
    done += part;
    for (uint32_t at = 0; at < part; at += kEntrySize) {
      const uint8_t* entry = &sector[at];
      if (entry[0] == kEndOfFolder) return kFileNotFound;
      const uint8_t attributes = entry[11];
      // The pieces of a long name are entries of their own, marked as a
      // label among other things so that DOS passes over them; a
      // subfolder's files are not in the root.
      if (entry[0] == kDeleted || (attributes & (kVolumeLabel | kDirectory)) != 0) continue;
      if (SameName(entry, key)) {
        *file = std::make_unique<FatFile>(volume_, Le16(entry + 26), Le32(entry + 28));
        return 0;
      }
    }
  }
  return kFileNotFound;
}

namespace {

bool IsSubfolder(const uint8_t* entry) {
  return entry[0] != kDeleted && entry[0] != '.' && (entry[11] & kVolumeLabel) == 0 && (entry[11] & kDirectory) != 0;
}

// "LETTER", "OLD.DIR": the entry's name without its padding.
std::string EntryName(const uint8_t* entry) {
  auto part = [&](size_t from, size_t size) {
    std::string text(reinterpret_cast<const char*>(entry + from), size);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  };
  std::string name = part(0, 8);
  if (!name.empty() && static_cast<uint8_t>(name[0]) == kStandsForE5) name[0] = static_cast<char>(kDeleted);
  const std::string extension = part(8, 3);
  return extension.empty() ? name : name + "." + extension;
}

// Every entry of the root folder up to its end mark, to `visit`.
int ForRootEntries(const FatDrive::Volume& volume, const std::function<void(const uint8_t*)>& visit) {
  const Layout& layout = volume.layout;
  std::vector<uint8_t> sector(layout.bytes_per_sector);
  for (uint32_t done = 0; done < layout.root_bytes;) {
    const uint32_t part = std::min(layout.bytes_per_sector, layout.root_bytes - done);
    if (int error = volume.sectors->ReadAt(layout.root_offset + done, sector.data(), part); error != 0) return error;
    done += part;
    for (uint32_t at = 0; at < part; at += kEntrySize) {
      if (sector[at] == kEndOfFolder) return 0;
      visit(&sector[at]);
    }
  }
  return 0;
}

// A subfolder's files: its entries lie along its chain of clusters, which is
// followed as a file's is, up to the end mark or where the chain ends.
class SubfolderDrive : public Drive {
 public:
  SubfolderDrive(std::shared_ptr<const FatDrive::Volume> volume, uint32_t first_cluster)
      : volume_(std::move(volume)), first_cluster_(first_cluster) {}

  int Open(std::string_view name, std::unique_ptr<DriveFile>* file) override {
    uint8_t key[kNameSize];
    if (!ShortName(name, key)) return kFileNotFound;
    // No folder of DOS holds more entries than this, however long its chain.
    constexpr uint32_t kMostEntries = 65536;
    FatFile folder(volume_, first_cluster_, kMostEntries * kEntrySize);
    uint8_t entry[kEntrySize];
    for (;;) {
      size_t count = 0;
      if (folder.Read(entry, sizeof entry, &count) != 0 || count < sizeof entry) return kFileNotFound;
      if (entry[0] == kEndOfFolder) return kFileNotFound;
      if (entry[0] == kDeleted || (entry[11] & (kVolumeLabel | kDirectory)) != 0) continue;
      if (SameName(entry, key)) {
        *file = std::make_unique<FatFile>(volume_, Le16(entry + 26), Le32(entry + 28));
        return 0;
      }
    }
  }

 private:
  std::shared_ptr<const FatDrive::Volume> volume_;
  uint32_t first_cluster_;
};

}  // namespace

int FatDrive::Subfolders(std::vector<std::string>* names) {
  if (!volume_) {
    if (int error = Mount(); error != 0) return error;
  }
  return ForRootEntries(*volume_, [&](const uint8_t* entry) {
    if (IsSubfolder(entry)) names->push_back(EntryName(entry));
  });
}

std::unique_ptr<Drive> FatDrive::Subfolder(std::string_view name) {
  uint8_t key[kNameSize];
  if ((!volume_ && Mount() != 0) || !ShortName(name, key)) return nullptr;
  std::unique_ptr<Drive> found;
  ForRootEntries(*volume_, [&](const uint8_t* entry) {
    if (!found && IsSubfolder(entry) && SameName(entry, key)) {
      found = std::make_unique<SubfolderDrive>(volume_, Le16(entry + 26));
    }
  });
  return found;
}

std::unique_ptr<Drive> OpenImageDrive(std::string path) {
  DriveName name{"the diskette in ", path, false};
  return std::make_unique<FatDrive>(
      [path = std::move(path)](std::unique_ptr<Sectors>* sectors) { return InsertFrom(path, sectors); },
      std::move(name));
}

}  // namespace letter
