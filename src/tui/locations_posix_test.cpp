#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_util.h"
#include "tui/locations.h"

namespace tui {

void PrintTo(const Location& l, std::ostream* os);

namespace {

using List = std::vector<Location>;

TEST(PosixLocations, UserFoldersFromUserDirs) {
  const std::string dirs =
      "# This file is written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n"
      "  XDG_DOWNLOAD_DIR=\"$HOME/Descargas\"  \r\n"
      "XDG_DOCUMENTS_DIR=\"/datos/Mis \\\"docs\\\"\"\n"
      "XDG_MUSIC_DIR=\"$HOME/Música\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/Bajadas\"\n";  // the last assignment counts
  EXPECT_EQ(userLocations("/home/ana", dirs), (List{{"Carpeta personal", "/home/ana"},
                                                    {"Escritorio", "/home/ana/Escritorio"},
                                                    {"Documentos", "/datos/Mis \"docs\""},
                                                    {"Descargas", "/home/ana/Bajadas"}}));

  // No file: the usual names below home.
  EXPECT_EQ(userLocations("/home/ana", ""), (List{{"Carpeta personal", "/home/ana"},
                                                  {"Escritorio", "/home/ana/Desktop"},
                                                  {"Documentos", "/home/ana/Documents"},
                                                  {"Descargas", "/home/ana/Downloads"}}));

  // Forms the file does not allow, and no home folder: empty entries.
  const std::string odd =
      "XDG_DESKTOP_DIR=\"relativo/x\"\n"
      "XDG_DOCUMENTS_DIR=\"$HOMEX/y\"\n"
      "XDG_DOWNLOAD_DIR=\"$HOME/sin cerrar\n";
  EXPECT_EQ(userLocations("/home/ana", odd), (List{{"Carpeta personal", "/home/ana"}, {}, {}, {}}));
  EXPECT_EQ(userLocations("", "XDG_DESKTOP_DIR=\"$HOME/x\"\nXDG_DOCUMENTS_DIR=\"/abs\"\n"),
            (List{{}, {}, {"Documentos", "/abs"}, {}}));
}

TEST(PosixLocations, LocalDisksFromTheMountTable) {
  const std::string table =
      "proc /proc proc rw,nosuid 0 0\n"
      "sysfs /sys sysfs rw 0 0\n"
      "udev /dev devtmpfs rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
      "overlay /var/lib/docker/overlay2/x/merged overlay rw 0 0\n"
      "/dev/nvme0n1p2 / ext4 rw,relatime 0 0\n"
      "/dev/nvme0n1p1 /boot/efi vfat rw 0 0\n"
      "/dev/loop3 /snap/core/1 squashfs ro 0 0\n"
      "rpool/home /home zfs rw 0 0\n"
      "/dev/sdb1 /media/ana/Mi\\040USB\\134x vfat rw 0 0\n"
      "/dev/sr0 /media/ana/CD iso9660 ro 0 0\n"
      "srv:/exports /mnt/red nfs4 rw 0 0\n"
      "//srv/share /mnt/smb cifs rw 0 0\n"
      "ana@srv:/ /mnt/ssh fuse.sshfs rw 0 0\n"
      "/dev/sdc1 /mnt/win fuseblk rw 0 0\n"
      "\n"
      "broken\n";
  EXPECT_EQ(mountLocations(table), (List{{"Punto de montaje /", "/"},
                                         {"Punto de montaje /home", "/home"},
                                         {"Punto de montaje /media/ana/Mi USB\\x", "/media/ana/Mi USB\\x"},
                                         {"Punto de montaje /mnt/win", "/mnt/win"}}));
}

TEST(PosixLocations, PlatformReadsHomeAndUserDirs) {
  testutil::TempDir tmp;
  const std::string home = tmp.mkdir("ana");
  tmp.write("cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papeles\"\n");
  testutil::ScopedEnv homeEnv("HOME", home);
  {
    testutil::ScopedEnv xdg("XDG_CONFIG_HOME", tmp.at("cfg"));
    EXPECT_EQ(platformLocations().user[2], (Location{"Documentos", home + "/Papeles"}));
  }
  // A relative XDG_CONFIG_HOME is ignored: ~/.config is read.
  tmp.write("ana/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Otros\"\n");
  testutil::ScopedEnv xdg("XDG_CONFIG_HOME", "cfg");
  EXPECT_EQ(platformLocations().user[2], (Location{"Documentos", home + "/Otros"}));
}

}  // namespace
}  // namespace tui
