#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMenu;

namespace appdata {

// A menu path: every element but the last names a sub-menu, the last is the item's text; a
// last element "-" is a separator line.
using MenuPath = std::vector<std::string>;

// Cuts a path text at every byte 0x01; every piece, empty ones too, is one element. An empty
// text is an empty path.
[[nodiscard]] MenuPath SplitMenuPath(std::string_view text);

// The yes/no question a command asks before it runs; true for yes. Runs a nested event loop.
using MenuCmdPrompt = std::function<bool(QWidget* parent, const std::string& question)>;
// Replaces the process-wide prompt (the default is a plain yes/no message box); an empty
// function restores the default. UI thread.
void SetMenuCmdPrompt(MenuCmdPrompt prompt);

// One command of a context menu: where it sits, whether it asks first and what it runs. Owned
// by the MenuCmdList it was added to; copied only through Clone. UI thread only.
class MenuCmd {
 public:
  virtual ~MenuCmd();
  MenuCmd& operator=(const MenuCmd&) = delete;

  [[nodiscard]] virtual std::unique_ptr<MenuCmd> Clone() const = 0;
  [[nodiscard]] virtual const MenuPath& GetPath() const { return path; }
  // Same path, element by element, and the same id.
  [[nodiscard]] virtual bool Equals(const MenuCmd& other) const;
  [[nodiscard]] virtual bool IsEnabled() const { return true; }
  // Takes in the equal command of another selected item.
  virtual void Merge(const MenuCmd& other) = 0;
  // Runs the command; true when it ran (a declined question gives false).
  virtual bool Execute() = 0;

  // What a menu item runs when picked: nothing once stale; whenDone after a successful run.
  void Invoke();
  MenuCmd& SetConfirm(QWidget* owner, std::string text);

  bool stale = false;  // the item went while the menu was open: the command runs nothing
  MenuPath path;
  std::string question;      // asked before running; empty: no question
  QPointer<QWidget> parent;  // owner of the question dialog, not owned
  const void* id = nullptr;  // the object the command belongs to, not owned; compared only
  int check = -1;            // -1 no check mark, 0 clear, anything else set
  std::function<void()> whenDone;

 protected:
  MenuCmd(std::string_view path_text, const void* item_id);
  MenuCmd(const MenuCmd&) = default;

  [[nodiscard]] bool Ask(const std::string& text) const;
};

// A command that runs one action for the item it was built for.
class SimpleMenuCmd final : public MenuCmd {
 public:
  SimpleMenuCmd(std::string_view path_text, std::function<void()> run, const void* item_id);

  [[nodiscard]] std::unique_ptr<MenuCmd> Clone() const override;
  void Merge(const MenuCmd&) override {}
  bool Execute() override;

  std::function<void()> action;
};

// A command for several selected items at once: the equal commands of the other items gather in
// its chain, and picking it runs every action of the chain, head first.
class IterateCallMenuCmd final : public MenuCmd {
 public:
  IterateCallMenuCmd(std::string_view path_text, std::function<void()> run);
  IterateCallMenuCmd(const IterateCallMenuCmd& other);  // copies the whole chain
  ~IterateCallMenuCmd() override;

  [[nodiscard]] std::unique_ptr<MenuCmd> Clone() const override;
  // Appends a copy of `other` when it is equal, of this kind and has no chain of its own.
  void Merge(const MenuCmd& other) override;
  bool Execute() override;
  IterateCallMenuCmd& SetMultiConfirm(std::string text);

  std::function<void()> action;
  std::unique_ptr<IterateCallMenuCmd> next;  // the chain behind this command
  std::string multiQuestion;                 // asked once when the chain has two or more
};

// The commands of a context menu, in order. It must outlive the menus it builds, whose items
// call the commands it holds. UI thread only.
class MenuCmdList {
 public:
  MenuCmdList() = default;
  MenuCmdList(const MenuCmdList& other);  // clones every command
  MenuCmdList& operator=(const MenuCmdList& other);
  ~MenuCmdList();

  void Add(const MenuCmd& cmd);  // appends a clone
  // Keeps only the commands that `other` offers too, each merged with the first equal one
  // there not yet taken; the order of this list stays. `other` is left as it was.
  void Intersect(const MenuCmdList& other);
  void MarkAll();  // every command goes stale
  void Clear();

  // Adds the items of the sub-menu that `prefix` names; sub-menus fill when they open.
  void BuildMenu(QMenu& menu, const MenuPath& prefix);
  void ShowMenu(QMenu& menu) { BuildMenu(menu, {}); }

  [[nodiscard]] const std::vector<std::unique_ptr<MenuCmd>>& commands() const { return commands_; }

 private:
  std::vector<std::unique_ptr<MenuCmd>> commands_;
};

}  // namespace appdata
