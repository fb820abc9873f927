/* A passthrough file system for tests and benchmarks: it serves a backing
 * folder at a mount point, and can add a fixed delay to every call, report
 * change times that do not follow writes, and shift every stamp as a share
 * whose clock is off would. It reads its settings from a control file
 * (lines "delay_us N", "read_delay_us N", "ctime real|zero|constant|mtime|now",
 * "clock_offset_s N", "refuse_write_close 0|1", "busy_after_close 0|1",
 * "gen N") and writes "<control>.ack" holding the generation it applied.
 * With refuse_write_close, the close of a file opened for writing fails with
 * EPERM, as a share that takes such an open and fails its close does. With
 * busy_after_close, the first removal of a file after a close of it opened
 * for writing fails with EBUSY, as smbnetfs answers while its client's
 * release is still on its way to the server; the next one goes through.
 *
 *   velmora_testfs BACKING MOUNT CONTROL [--serial]
 */
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum ctime_mode { CT_REAL, CT_ZERO, CT_CONSTANT, CT_MTIME, CT_NOW };

static int backing_fd = -1;
static char control_path[PATH_MAX];
static volatile long delay_us = 0;
/* Paid once more by every read of a file's bytes, as a share whose server
 * is slow to send them. */
static volatile long read_delay_us = 0;
static volatile int ctime_mode = CT_REAL;
static volatile long clock_offset_s = 0;
static volatile int refuse_write_close = 0;
static volatile int busy_after_close = 0;

/* The names closed after writing whose first removal is still to be refused. */
#define MAX_CLOSED 256
static pthread_mutex_t closed_lock = PTHREAD_MUTEX_INITIALIZER;
static char *closed_names[MAX_CLOSED];

static void note_closed(const char *path) {
  pthread_mutex_lock(&closed_lock);
  int free_slot = -1, known = 0;
  for (int i = 0; i < MAX_CLOSED; i++) {
    if (!closed_names[i]) {
      if (free_slot < 0) free_slot = i;
    } else if (!strcmp(closed_names[i], path)) {
      known = 1;
    }
  }
  if (!known && free_slot >= 0) closed_names[free_slot] = strdup(path);
  pthread_mutex_unlock(&closed_lock);
}

/* True once for a name noted closed; the note goes with the answer. */
static int take_closed(const char *path) {
  int found = 0;
  pthread_mutex_lock(&closed_lock);
  for (int i = 0; i < MAX_CLOSED && !found; i++) {
    if (closed_names[i] && !strcmp(closed_names[i], path)) {
      free(closed_names[i]);
      closed_names[i] = NULL;
      found = 1;
    }
  }
  pthread_mutex_unlock(&closed_lock);
  return found;
}

static void read_control(long *gen) {
  FILE *f = fopen(control_path, "r");
  if (!f) return;
  char key[64], value[64];
  long new_delay = 0, new_read_delay = 0, new_offset = 0, new_gen = -1;
  int new_mode = CT_REAL, new_refuse = 0, new_busy = 0;
  while (fscanf(f, "%63s %63s", key, value) == 2) {
    if (!strcmp(key, "delay_us")) new_delay = atol(value);
    else if (!strcmp(key, "read_delay_us")) new_read_delay = atol(value);
    else if (!strcmp(key, "clock_offset_s")) new_offset = atol(value);
    else if (!strcmp(key, "gen")) new_gen = atol(value);
    else if (!strcmp(key, "refuse_write_close")) new_refuse = atoi(value);
    else if (!strcmp(key, "busy_after_close")) new_busy = atoi(value);
    else if (!strcmp(key, "ctime")) {
      if (!strcmp(value, "zero")) new_mode = CT_ZERO;
      else if (!strcmp(value, "constant")) new_mode = CT_CONSTANT;
      else if (!strcmp(value, "mtime")) new_mode = CT_MTIME;
      else if (!strcmp(value, "now")) new_mode = CT_NOW;
      else new_mode = CT_REAL;
    }
  }
  fclose(f);
  if (new_gen < 0 || new_gen == *gen) return;
  delay_us = new_delay;
  read_delay_us = new_read_delay;
  clock_offset_s = new_offset;
  ctime_mode = new_mode;
  refuse_write_close = new_refuse;
  busy_after_close = new_busy;
  *gen = new_gen;
  char ack[PATH_MAX + 8], tmp[PATH_MAX + 16];
  snprintf(ack, sizeof ack, "%s.ack", control_path);
  snprintf(tmp, sizeof tmp, "%s.ack.tmp", control_path);
  FILE *a = fopen(tmp, "w");
  if (!a) return;
  fprintf(a, "%ld\n", new_gen);
  fclose(a);
  rename(tmp, ack);
}

static void *control_loop(void *arg) {
  (void)arg;
  long gen = -1;
  for (;;) {
    read_control(&gen);
    usleep(5000);
  }
  return NULL;
}

static void pay(void) {
  long d = delay_us;
  if (d > 0) usleep((useconds_t)d);
}

/* Paths arrive as "/a/b"; the backing folder is opened once. */
static const char *rel(const char *path) {
  while (*path == '/') path++;
  return *path ? path : ".";
}

static void shift(struct timespec *t, long s) { t->tv_sec += s; }

static void report_times(struct stat *st) {
  long off = clock_offset_s;
  shift(&st->st_atim, off);
  shift(&st->st_mtim, off);
  shift(&st->st_ctim, off);
  switch (ctime_mode) {
  case CT_ZERO: st->st_ctim.tv_sec = 0; st->st_ctim.tv_nsec = 0; break;
  case CT_CONSTANT: st->st_ctim.tv_sec = 1700000000; st->st_ctim.tv_nsec = 0; break;
  case CT_MTIME: st->st_ctim = st->st_mtim; break;
  case CT_NOW: clock_gettime(CLOCK_REALTIME, &st->st_ctim); shift(&st->st_ctim, off); break;
  default: break;
  }
}

static void *tfs_init(struct fuse_conn_info *conn, struct fuse_config *cfg) {
  (void)conn;
  cfg->use_ino = 1;
  cfg->attr_timeout = 0;
  cfg->entry_timeout = 0;
  cfg->negative_timeout = 0;
  cfg->hard_remove = 1;
  cfg->direct_io = 1;
  return NULL;
}

static int tfs_getattr(const char *path, struct stat *st, struct fuse_file_info *fi) {
  pay();
  int r = fi ? fstat((int)fi->fh, st) : fstatat(backing_fd, rel(path), st, AT_SYMLINK_NOFOLLOW);
  if (r < 0) return -errno;
  report_times(st);
  return 0;
}

static int tfs_access(const char *path, int mask) {
  pay();
  return faccessat(backing_fd, rel(path), mask, 0) < 0 ? -errno : 0;
}

static int tfs_readlink(const char *path, char *buf, size_t size) {
  pay();
  ssize_t n = readlinkat(backing_fd, rel(path), buf, size - 1);
  if (n < 0) return -errno;
  buf[n] = 0;
  return 0;
}

static int tfs_opendir(const char *path, struct fuse_file_info *fi) {
  pay();
  int fd = openat(backing_fd, rel(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return -errno;
  DIR *d = fdopendir(fd);
  if (!d) { int e = errno; close(fd); return -e; }
  fi->fh = (uint64_t)(uintptr_t)d;
  return 0;
}

static int tfs_readdir(const char *path, void *buf, fuse_fill_dir_t filler, off_t offset,
                       struct fuse_file_info *fi, enum fuse_readdir_flags flags) {
  (void)path; (void)offset; (void)flags;
  pay();
  DIR *d = (DIR *)(uintptr_t)fi->fh;
  rewinddir(d);
  struct dirent *e;
  while ((e = readdir(d)) != NULL) {
    struct stat st;
    memset(&st, 0, sizeof st);
    st.st_ino = e->d_ino;
    st.st_mode = (mode_t)(e->d_type << 12);
    if (filler(buf, e->d_name, &st, 0, 0)) break;
  }
  return 0;
}

static int tfs_releasedir(const char *path, struct fuse_file_info *fi) {
  (void)path;
  closedir((DIR *)(uintptr_t)fi->fh);
  return 0;
}

static int tfs_mkdir(const char *path, mode_t mode) {
  pay();
  return mkdirat(backing_fd, rel(path), mode) < 0 ? -errno : 0;
}

static int tfs_unlink(const char *path) {
  pay();
  if (busy_after_close && take_closed(path)) return -EBUSY;
  return unlinkat(backing_fd, rel(path), 0) < 0 ? -errno : 0;
}

static int tfs_rmdir(const char *path) {
  pay();
  return unlinkat(backing_fd, rel(path), AT_REMOVEDIR) < 0 ? -errno : 0;
}

static int tfs_symlink(const char *from, const char *to) {
  pay();
  return symlinkat(from, backing_fd, rel(to)) < 0 ? -errno : 0;
}

static int tfs_rename(const char *from, const char *to, unsigned int flags) {
  pay();
  return renameat2(backing_fd, rel(from), backing_fd, rel(to), flags) < 0 ? -errno : 0;
}

static int tfs_link(const char *from, const char *to) {
  pay();
  return linkat(backing_fd, rel(from), backing_fd, rel(to), 0) < 0 ? -errno : 0;
}

static int tfs_chmod(const char *path, mode_t mode, struct fuse_file_info *fi) {
  pay();
  int r = fi ? fchmod((int)fi->fh, mode) : fchmodat(backing_fd, rel(path), mode, 0);
  return r < 0 ? -errno : 0;
}

static int tfs_chown(const char *path, uid_t uid, gid_t gid, struct fuse_file_info *fi) {
  pay();
  int r = fi ? fchown((int)fi->fh, uid, gid)
             : fchownat(backing_fd, rel(path), uid, gid, AT_SYMLINK_NOFOLLOW);
  return r < 0 ? -errno : 0;
}

static int tfs_truncate(const char *path, off_t size, struct fuse_file_info *fi) {
  pay();
  int r;
  if (fi) {
    r = ftruncate((int)fi->fh, size);
  } else {
    int fd = openat(backing_fd, rel(path), O_WRONLY);
    if (fd < 0) return -errno;
    r = ftruncate(fd, size);
    int e = errno;
    close(fd);
    errno = e;
  }
  return r < 0 ? -errno : 0;
}

static void unshift(struct timespec *t) {
  if (t->tv_nsec != UTIME_NOW && t->tv_nsec != UTIME_OMIT) t->tv_sec -= clock_offset_s;
}

static int tfs_utimens(const char *path, const struct timespec tv[2], struct fuse_file_info *fi) {
  pay();
  struct timespec t[2] = {tv[0], tv[1]};
  unshift(&t[0]);
  unshift(&t[1]);
  int r = fi ? futimens((int)fi->fh, t) : utimensat(backing_fd, rel(path), t, AT_SYMLINK_NOFOLLOW);
  return r < 0 ? -errno : 0;
}

static int tfs_create(const char *path, mode_t mode, struct fuse_file_info *fi) {
  pay();
  int fd = openat(backing_fd, rel(path), fi->flags, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int tfs_open(const char *path, struct fuse_file_info *fi) {
  pay();
  int fd = openat(backing_fd, rel(path), fi->flags & ~O_NOFOLLOW);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int tfs_read(const char *path, char *buf, size_t size, off_t off, struct fuse_file_info *fi) {
  (void)path;
  pay();
  long d = read_delay_us;
  if (d > 0) usleep((useconds_t)d);
  ssize_t n = pread((int)fi->fh, buf, size, off);
  return n < 0 ? -errno : (int)n;
}

static int tfs_write(const char *path, const char *buf, size_t size, off_t off,
                     struct fuse_file_info *fi) {
  (void)path;
  pay();
  ssize_t n = pwrite((int)fi->fh, buf, size, off);
  return n < 0 ? -errno : (int)n;
}

static int tfs_statfs(const char *path, struct statvfs *st) {
  (void)path;
  pay();
  return fstatvfs(backing_fd, st) < 0 ? -errno : 0;
}

static int tfs_flush(const char *path, struct fuse_file_info *fi) {
  /* A flush carries no open flags: the backing file's own tell them. */
  const int written = (fcntl((int)fi->fh, F_GETFL) & O_ACCMODE) != O_RDONLY;
  if (refuse_write_close && written) return -EPERM;
  /* The flush is the close's own call (the release comes later, on its
   * own): the removal after the close is refused from here on. */
  if (busy_after_close && written && path) note_closed(path);
  return 0;
}

static int tfs_release(const char *path, struct fuse_file_info *fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int tfs_fsync(const char *path, int datasync, struct fuse_file_info *fi) {
  (void)path;
  pay();
  int r = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
  return r < 0 ? -errno : 0;
}

static const struct fuse_operations ops = {
    .getattr = tfs_getattr,
    .readlink = tfs_readlink,
    .mkdir = tfs_mkdir,
    .unlink = tfs_unlink,
    .rmdir = tfs_rmdir,
    .symlink = tfs_symlink,
    .rename = tfs_rename,
    .link = tfs_link,
    .chmod = tfs_chmod,
    .chown = tfs_chown,
    .truncate = tfs_truncate,
    .open = tfs_open,
    .read = tfs_read,
    .write = tfs_write,
    .statfs = tfs_statfs,
    .flush = tfs_flush,
    .release = tfs_release,
    .fsync = tfs_fsync,
    .opendir = tfs_opendir,
    .readdir = tfs_readdir,
    .releasedir = tfs_releasedir,
    .init = tfs_init,
    .access = tfs_access,
    .create = tfs_create,
    .utimens = tfs_utimens,
};

int main(int argc, char **argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s BACKING MOUNT CONTROL [--serial]\n", argv[0]);
    return 2;
  }
  backing_fd = open(argv[1], O_RDONLY | O_DIRECTORY);
  if (backing_fd < 0) {
    perror(argv[1]);
    return 1;
  }
  snprintf(control_path, sizeof control_path, "%s", argv[3]);
  long gen = -1;
  read_control(&gen);
  pthread_t t;
  pthread_create(&t, NULL, control_loop, NULL);
  int serial = argc > 4 && !strcmp(argv[4], "--serial");
  char *fargv[8];
  int fargc = 0;
  fargv[fargc++] = argv[0];
  fargv[fargc++] = "-f";
  if (serial) fargv[fargc++] = "-s";
  fargv[fargc++] = "-o";
  fargv[fargc++] = "default_permissions,allow_other,fsname=velmora_testfs,max_idle_threads=16";
  fargv[fargc++] = argv[2];
  fargv[fargc] = NULL;
  umask(0);
  return fuse_main(fargc, fargv, &ops, NULL);
}
