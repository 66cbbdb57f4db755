#include "common/text_buffer.h"

int find_char(const char* text, char ch) {
  for (int i = 0; text[i] != '\0'; ++i) {
    if (text[i] == ch)
      return i;
  }
  return -1;
}
