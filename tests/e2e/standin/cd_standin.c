/* Stand-in for quelvo.exe in the cmd.exe tests under Wine, the counterpart of
 * standin/quelvo: does what the file named by QLV_STANDIN says.
 *   write   copy the bytes of %QLV_STANDIN%.path to the --cd-file, exit 0
 *   exit N  leave the --cd-file alone and exit with N
 *   sleep N keep running for N seconds (a program in use), then exit 0
 * and records its arguments, UTF-8 and NUL-separated, in %QLV_STANDIN%.args.
 * `--pwd FILE` instead appends the current folder and a line break to FILE. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static char *utf8(const wchar_t *w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, NULL, 0, NULL, NULL);
  char *s = malloc(n);
  WideCharToMultiByte(CP_UTF8, 0, w, -1, s, n, NULL, NULL);
  return s;
}

static FILE *open_with(const wchar_t *base, const wchar_t *ext, const wchar_t *mode) {
  wchar_t name[4096];
  swprintf(name, 4096, L"%ls%ls", base, ext);
  return _wfopen(name, mode);
}

int wmain(int argc, wchar_t **argv) {
  if (argc == 3 && wcscmp(argv[1], L"--pwd") == 0) {
    wchar_t cwd[4096];
    GetCurrentDirectoryW(4096, cwd);
    FILE *out = _wfopen(argv[2], L"ab");
    if (!out) return 98;
    fprintf(out, "%s\n", utf8(cwd));
    fclose(out);
    return 0;
  }
  const wchar_t *plan = _wgetenv(L"QLV_STANDIN");
  if (!plan) return 97;
  FILE *args = open_with(plan, L".args", L"wb");
  for (int i = 1; args && i < argc; i++) {
    char *a = utf8(argv[i]);
    fwrite(a, 1, strlen(a) + 1, args);
  }
  if (args) fclose(args);

  FILE *in = open_with(plan, L"", L"rb");
  char action[64] = "";
  int code = 99;
  if (!in || fscanf(in, "%63s %d", action, &code) < 1) return 96;
  fclose(in);
  if (strcmp(action, "exit") == 0) return code;
  if (strcmp(action, "sleep") == 0) {
    Sleep((DWORD)code * 1000);
    return 0;
  }
  if (strcmp(action, "write") != 0 || argc < 3) return 95;
  FILE *from = open_with(plan, L".path", L"rb");
  FILE *to = _wfopen(argv[2], L"wb");
  if (!from || !to) return 94;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, from)) > 0) fwrite(buf, 1, n, to);
  fclose(from);
  fclose(to);
  return 0;
}
