// A read-only mirror of a folder whose folder listings are slow: each listing
// waits a fixed delay before it starts, as on a network share or a disk that
// has to wake up, and listings of folders with a given name can hang, so that
// tests can show what stays responsive meanwhile. Requests are served by many
// threads at once, so listings that overlap also wait together, as remote
// round trips do. Folders of other given names fail as failing disks and
// changing trees make them fail: their listing breaks off, or they vanish
// between their parent's listing and their own opening.
//
//   quelvo_slowfs [OPTIONS] SOURCE MOUNTPOINT
//     --delay-ms=N       every folder listing waits N milliseconds (default 0)
//     --block=NAME       listings of folders named NAME hang...
//     --block-seconds=S  ...for S seconds; 0 (the default): until the file
//                        system is unmounted or stopped (SIGTERM, SIGINT)
//     --block-at=WHERE   where they hang: "open" (the default), when the
//                        folder is opened, or "read", at its first read
//                        (Wine opens files in its server, which a hanging
//                        open would hold up for all its programs)
//     --break=NAME       listings of folders named NAME fail with EIO after
//                        their first batch of entries
//     --vanish=NAME      entries named NAME are listed by their folder, but
//                        cannot be opened or looked up (ENOENT)
//     --threads=N        requests served at once, at most (default 256)
//     -f                 stay in the foreground (else detach once mounted)
//
// A hanging listing ends early when its caller is interrupted (a signal,
// also SIGKILL), failing with EINTR, and when the mount goes away, failing
// with EIO. Unmount with `fusermount3 -u MOUNTPOINT`; the program then ends.
#define FUSE_USE_VERSION 312  // 3.12: the loop configuration with a thread limit
#define _GNU_SOURCE

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

static struct {
  char source[PATH_MAX];
  char mountpoint[PATH_MAX];
  long delay_ms;
  const char *block;
  long block_seconds;
  int block_at_read;
  const char *broken;
  const char *vanish;
  unsigned threads;
  int foreground;
} opt = {.threads = 256};

static int source_fd = -1;  // the mirrored folder; every path is opened below it

// FUSE paths begin with "/"; below source_fd they are relative ("." for the root).
static const char *below(const char *path) {
  while (*path == '/') ++path;
  return *path ? path : ".";
}

// Whether the last name of `path` is `name` (never when `name` is null).
static int named(const char *path, const char *name) {
  if (!name) return 0;
  const char *slash = strrchr(path, '/');
  return strcmp(slash ? slash + 1 : path, name) == 0;
}

static void sleep_ms(long ms) {
  struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

// Whether `mountpoint` still appears in this process's mount table: a lazy
// unmount of a busy mount removes it there at once, while the file system
// goes on serving the requests already under way.
static int still_mounted(void) {
  FILE *f = fopen("/proc/self/mountinfo", "re");
  if (!f) return 1;
  char *line = NULL;
  size_t cap = 0;
  int found = 0;
  while (!found && getline(&line, &cap, f) > 0) {
    // The fifth field is the mount point, with space, tab, newline and
    // backslash written as octal escapes.
    char *p = line;
    for (int field = 0; field < 4 && p; ++field) {
      p = strchr(p, ' ');
      if (p) ++p;
    }
    if (!p) continue;
    const char *want = opt.mountpoint;
    while (*p && *p != ' ' && *want) {
      char c = *p++;
      if (c == '\\' && p[0] && p[1] && p[2]) {
        c = (char)(((p[0] - '0') << 6) | ((p[1] - '0') << 3) | (p[2] - '0'));
        p += 3;
      }
      if (c != *want++) break;
    }
    found = *want == 0 && (*p == ' ' || *p == 0);
  }
  free(line);
  fclose(f);
  return found;
}

// Holds a listing of a blocked folder: until the time is up (0: no limit),
// the caller is interrupted, or the file system is stopped or unmounted.
static int hang(void) {
  struct fuse_session *se = fuse_get_session(fuse_get_context()->fuse);
  struct timespec start, now;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (int tick = 0;; ++tick) {
    if (fuse_interrupted()) return -EINTR;
    if (fuse_session_exited(se)) return -EIO;
    // The mount table is read ten times a second, not on every tick.
    if (tick % 10 == 9 && !still_mounted()) return -EIO;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long long elapsed_ms =
        (now.tv_sec - start.tv_sec) * 1000LL + (now.tv_nsec - start.tv_nsec) / 1000000;
    if (opt.block_seconds > 0 && elapsed_ms >= opt.block_seconds * 1000LL) return 0;
    sleep_ms(10);
  }
}

static int slow_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  (void)fi;
  if (named(path, opt.vanish)) return -ENOENT;
  return fstatat(source_fd, below(path), st, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static int slow_readlink(const char *path, char *buf, size_t size) {
  if (size == 0) return -EINVAL;
  const ssize_t n = readlinkat(source_fd, below(path), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int slow_opendir(const char *path, struct fuse_file_info *fi) {
  if (!opt.block_at_read && named(path, opt.block)) {
    const int res = hang();
    if (res != 0) return res;
  }
  if (opt.delay_ms > 0) sleep_ms(opt.delay_ms);
  const int fd = openat(source_fd, below(path), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR *d = fdopendir(fd);
  if (!d) {
    const int err = errno;
    close(fd);
    return -err;
  }
  fi->fh = (uint64_t)(uintptr_t)d;
  return 0;
}

// A broken folder's listing: the first batch with offsets of its own, so
// that the kernel comes back for the rest, which fails. (Entry i's offset is
// i + 1, where the next batch would start.)
static int broken_readdir(DIR *d, void *buf, fuse_fill_dir_t fill, off_t offset) {
  if (offset != 0) return -EIO;
  rewinddir(d);
  off_t next = 0;
  errno = 0;
  for (struct dirent *e; (e = readdir(d)) != NULL; errno = 0) {
    struct stat st = {.st_ino = e->d_ino, .st_mode = (mode_t)DTTOIF(e->d_type)};
    if (fill(buf, e->d_name, &st, ++next, 0) != 0) return 0;
  }
  return -errno;
}

// The whole listing in one call (offsets 0): the library keeps it and hands
// it to the kernel page by page.
static int slow_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t offset,
                        struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)flags;
  DIR *d = (DIR *)(uintptr_t)fi->fh;
  if (opt.block_at_read && offset == 0 && named(path, opt.block)) {
    const int res = hang();
    if (res != 0) return res;
  }
  if (named(path, opt.broken)) return broken_readdir(d, buf, fill, offset);
  rewinddir(d);
  errno = 0;
  for (struct dirent *e; (e = readdir(d)) != NULL; errno = 0) {
    struct stat st = {.st_ino = e->d_ino, .st_mode = (mode_t)DTTOIF(e->d_type)};
    if (fill(buf, e->d_name, &st, 0, 0) != 0) return 0;
  }
  return -errno;
}

static int slow_releasedir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  closedir((DIR *)(uintptr_t)fi->fh);
  return 0;
}

static int slow_open(const char *path, struct fuse_file_info *fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = openat(source_fd, below(path), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int slow_read(const char *path, char *buf, size_t size, off_t offset, struct fuse_file_info *fi) {
  (void)path;
  const ssize_t n = pread((int)fi->fh, buf, size, offset);
  return n < 0 ? -errno : (int)n;
}

static int slow_release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int slow_statfs(const char *path, struct statvfs *st) {
  (void)path;
  return fstatvfs(source_fd, st) == 0 ? 0 : -errno;
}

static void *slow_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  cfg->use_ino = 1;  // the source's inode numbers, as a listing reports them
  return NULL;
}

static const struct fuse_operations slow_ops = {
    .getattr = slow_getattr,
    .readlink = slow_readlink,
    .open = slow_open,
    .read = slow_read,
    .statfs = slow_statfs,
    .release = slow_release,
    .opendir = slow_opendir,
    .readdir = slow_readdir,
    .releasedir = slow_releasedir,
    .init = slow_init,
};

static int usage(void) {
  fprintf(stderr,
          "usage: quelvo_slowfs [--delay-ms=N] [--block=NAME [--block-seconds=S] [--block-at=open|read]] "
          "[--break=NAME] [--vanish=NAME] [--threads=N] [-f] SOURCE MOUNTPOINT\n");
  return 2;
}

// A whole non-negative number, or -1.
static long number(const char *s) {
  char *end;
  errno = 0;
  const long n = strtol(s, &end, 10);
  return (errno || end == s || *end || n < 0) ? -1 : n;
}

int main(int argc, char **argv) {
  const char *paths[2];
  int npaths = 0;
  for (int i = 1; i < argc; ++i) {
    const char *a = argv[i];
    long n = 0;
    if (strncmp(a, "--delay-ms=", 11) == 0 && (n = number(a + 11)) >= 0) {
      opt.delay_ms = n;
    } else if (strncmp(a, "--block=", 8) == 0 && a[8] && !strchr(a + 8, '/')) {
      opt.block = a + 8;
    } else if (strncmp(a, "--break=", 8) == 0 && a[8] && !strchr(a + 8, '/')) {
      opt.broken = a + 8;
    } else if (strncmp(a, "--vanish=", 9) == 0 && a[9] && !strchr(a + 9, '/')) {
      opt.vanish = a + 9;
    } else if (strcmp(a, "--block-at=open") == 0 || strcmp(a, "--block-at=read") == 0) {
      opt.block_at_read = a[11] == 'r';
    } else if (strncmp(a, "--block-seconds=", 16) == 0 && (n = number(a + 16)) >= 0) {
      opt.block_seconds = n;
    } else if (strncmp(a, "--threads=", 10) == 0 && (n = number(a + 10)) > 0 && n <= 100000) {
      opt.threads = (unsigned)n;
    } else if (strcmp(a, "-f") == 0) {
      opt.foreground = 1;
    } else if (a[0] != '-' && npaths < 2) {
      paths[npaths++] = a;
    } else {
      return usage();
    }
  }
  if (npaths != 2) return usage();
  if (!realpath(paths[0], opt.source) || !realpath(paths[1], opt.mountpoint)) {
    fprintf(stderr, "quelvo_slowfs: %s\n", strerror(errno));
    return 1;
  }
  source_fd = open(opt.source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (source_fd < 0) {
    fprintf(stderr, "quelvo_slowfs: %s: %s\n", opt.source, strerror(errno));
    return 1;
  }

  // Read-only, with the source's permissions checked by the kernel; as root,
  // open to every user.
  char dash_o[] = "-o";
  char mount_opts[] = "ro,fsname=quelvo_slowfs,subtype=slowfs,default_permissions,allow_other";
  if (geteuid() != 0) *strrchr(mount_opts, ',') = 0;  // allow_other needs root or fuse.conf
  char *fuse_argv[] = {argv[0], dash_o, mount_opts, NULL};
  struct fuse_args args = FUSE_ARGS_INIT(3, fuse_argv);
  struct fuse *f = fuse_new(&args, &slow_ops, sizeof slow_ops, NULL);
  if (!f) return 1;
  int status = 1;
  if (fuse_mount(f, opt.mountpoint) == 0) {
    if (fuse_daemonize(opt.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(f)) == 0) {
      // Idle threads are kept: a new burst of listings finds them waiting.
      struct fuse_loop_config *loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, opt.threads);
      fuse_loop_cfg_set_idle_threads(loop, opt.threads);
      status = fuse_loop_mt(f, loop) == 0 ? 0 : 1;
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(fuse_get_session(f));
    }
    fuse_unmount(f);
  }
  fuse_destroy(f);
  close(source_fd);
  return status;
}
