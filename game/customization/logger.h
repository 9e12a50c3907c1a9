// Logger: the game's own diagnostics.
//
// Every call carries `onlyInEditor`. Lines marked so serve the authoring tool only and are
// dropped here, which is how the game's classes stay silent in the released game (they all
// pass true). Other lines go to the engine log at the matching level: with a non-empty
// argument list the message is a composite format ("{0}", "{1}", ...) filled with the
// arguments' text forms; without arguments it is written unchanged, braces and all.
//
// Stateless; main thread only, like the engine log's context objects.
#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "base/text.h"

class Logger {
 public:
  Logger() = delete;

  using Args = std::span<const base::FormatArg>;

  static void ShowLog(std::string_view message, Args args = {}, bool onlyInEditor = true);
  static void ShowLog(std::string_view message, std::initializer_list<base::FormatArg> args, bool onlyInEditor = true) {
    ShowLog(message, Args(args.begin(), args.size()), onlyInEditor);
  }

  // Writes "<color=#RRGGBB>" + message + "</color>" as an information line; "#" is put in
  // front of `hexColor` unless the text already holds one.
  static void ShowColoredLog(std::string_view message, Args args, std::string_view hexColor,
                             bool onlyInEditor = true);
  static void ShowColoredLog(std::string_view message, std::initializer_list<base::FormatArg> args,
                             std::string_view hexColor, bool onlyInEditor = true) {
    ShowColoredLog(message, Args(args.begin(), args.size()), hexColor, onlyInEditor);
  }

  static void ShowWarning(std::string_view message, Args args = {}, bool onlyInEditor = true);
  static void ShowWarning(std::string_view message, std::initializer_list<base::FormatArg> args,
                          bool onlyInEditor = true) {
    ShowWarning(message, Args(args.begin(), args.size()), onlyInEditor);
  }

  static void ShowError(std::string_view message, Args args = {}, bool onlyInEditor = true);
  static void ShowError(std::string_view message, std::initializer_list<base::FormatArg> args,
                        bool onlyInEditor = true) {
    ShowError(message, Args(args.begin(), args.size()), onlyInEditor);
  }
};
