/*
 * Builds context menus from a flat list of commands whose paths say which sub-menu holds them. A
 * MenuCmdList clones what is added, Intersect narrows the list to what another list offers too,
 * and BuildMenu turns one level of the paths into Qt actions that hold plain pointers to the
 * commands. A picked action goes through Invoke, which calls Execute (question first, then the
 * action) and afterwards whenDone. The commands must therefore stay alive while a menu can still
 * trigger them; MarkAll disarms them without destroying them.
 */
#include "appdata/menu_cmd.h"

#include "appdata/static_tables.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>

#include <algorithm>
#include <set>
#include <utility>

namespace appdata {
namespace {

bool DefaultPrompt(QWidget* parent, const std::string& question) {
  return QMessageBox::question(parent,
                               QString::fromUtf8(FixedTexts::kPromptCaption.data(),
                                                 FixedTexts::kPromptCaption.size()),
                               QString::fromStdString(question)) == QMessageBox::Yes;
}

// An empty function here stands for the default; Ask decides at each call, so a new prompt also
// serves commands that already exist.
MenuCmdPrompt& Prompt() {
  static MenuCmdPrompt prompt;  // UI thread only
  return prompt;
}

// The path must be strictly longer than the prefix, which lets BuildMenu read path[prefix.size()]
// without a further check.
bool StartsWith(const MenuPath& path, const MenuPath& prefix) {
  return path.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

void ShowCheck(QAction& action, int check) {
  if (check != -1) {
    action.setCheckable(true);
    action.setChecked(check != 0);
  }
}

}  // namespace

// With a 0x01 byte between them, "File" and "Open" give {"File", "Open"}; a text that ends in 0x01
// gives an empty last element.
MenuPath SplitMenuPath(std::string_view text) {
  MenuPath path;
  if (text.empty()) {
    return path;
  }
  for (;;) {
    const std::size_t cut = text.find('\x01');
    path.emplace_back(text.substr(0, cut));
    if (cut == std::string_view::npos) {
      return path;
    }
    text.remove_prefix(cut + 1);
  }
}

void SetMenuCmdPrompt(MenuCmdPrompt prompt) { Prompt() = std::move(prompt); }

MenuCmd::MenuCmd(std::string_view path_text, const void* item_id)
    : path(SplitMenuPath(path_text)), id(item_id) {}

MenuCmd::~MenuCmd() = default;

bool MenuCmd::Equals(const MenuCmd& other) const {
  return GetPath() == other.GetPath() && id == other.id;
}

void MenuCmd::Invoke() {
  if (stale || !IsEnabled()) {
    return;
  }
  if (!Execute()) {
    return;
  }
  // The question's nested event loop may have outlived the item: look again.
  if (stale || !IsEnabled()) {
    return;
  }
  if (whenDone) {
    whenDone();
  }
}

// Returns the base type, so in a chained call SetMultiConfirm has to come before this one.
MenuCmd& MenuCmd::SetConfirm(QWidget* owner, std::string text) {
  parent = owner;
  question = std::move(text);
  return *this;
}

bool MenuCmd::Ask(const std::string& text) const {
  const MenuCmdPrompt& prompt = Prompt();
  return prompt ? prompt(parent, text) : DefaultPrompt(parent, text);
}

SimpleMenuCmd::SimpleMenuCmd(std::string_view path_text, std::function<void()> run,
                             const void* item_id)
    : MenuCmd(path_text, item_id), action(std::move(run)) {}

std::unique_ptr<MenuCmd> SimpleMenuCmd::Clone() const {
  return std::make_unique<SimpleMenuCmd>(*this);
}

bool SimpleMenuCmd::Execute() {
  if (!question.empty() && !Ask(question)) {
    return false;
  }
  // Ask may have run an event loop in which the command went stale. The result is still true then;
  // Invoke's own second check keeps whenDone from running.
  if (!stale && IsEnabled() && action) {
    action();
  }
  return true;
}

// The id is null, so commands of this kind from different items compare equal by path alone.
IterateCallMenuCmd::IterateCallMenuCmd(std::string_view path_text, std::function<void()> run)
    : MenuCmd(path_text, nullptr), action(std::move(run)) {}

IterateCallMenuCmd::IterateCallMenuCmd(const IterateCallMenuCmd& other)
    : MenuCmd(other),
      action(other.action),
      next(other.next ? std::make_unique<IterateCallMenuCmd>(*other.next) : nullptr),
      multiQuestion(other.multiQuestion) {}

IterateCallMenuCmd::~IterateCallMenuCmd() {
  // Unlink the chain one by one, so that a long selection does not recurse deeply.
  std::unique_ptr<IterateCallMenuCmd> rest = std::move(next);
  while (rest) {
    // The move assignment detaches the rest of the chain before it deletes the old node, whose
    // destructor then finds an empty next.
    rest = std::move(rest->next);
  }
}

std::unique_ptr<MenuCmd> IterateCallMenuCmd::Clone() const {
  return std::make_unique<IterateCallMenuCmd>(*this);
}

// A command that does not qualify is ignored without notice, and Intersect still keeps this one.
void IterateCallMenuCmd::Merge(const MenuCmd& other) {
  const auto* same_kind = dynamic_cast<const IterateCallMenuCmd*>(&other);
  if (!same_kind || same_kind->next || !Equals(other)) {
    return;
  }
  IterateCallMenuCmd* last = this;
  while (last->next) {
    last = last->next.get();
  }
  last->next = std::make_unique<IterateCallMenuCmd>(*same_kind);
}

bool IterateCallMenuCmd::Execute() {
  // The head alone chooses and asks the question; those stored in the chained commands are not
  // used.
  const std::string& ask = next ? multiQuestion : question;
  if (!ask.empty() && !Ask(ask)) {
    return false;
  }
  for (IterateCallMenuCmd* cmd = this; cmd; cmd = cmd->next.get()) {
    if (!IsEnabled()) {
      return false;
    }
    if (cmd->action) {
      cmd->action();
    }
  }
  return true;
}

IterateCallMenuCmd& IterateCallMenuCmd::SetMultiConfirm(std::string text) {
  multiQuestion = std::move(text);
  return *this;
}

MenuCmdList::MenuCmdList(const MenuCmdList& other) {
  for (const auto& cmd : other.commands_) {
    commands_.push_back(cmd->Clone());
  }
}

MenuCmdList& MenuCmdList::operator=(const MenuCmdList& other) {
  if (this != &other) {
    // Cloning comes first, so an exception while copying leaves the old commands in place.
    MenuCmdList copy(other);
    commands_ = std::move(copy.commands_);
  }
  return *this;
}

MenuCmdList::~MenuCmdList() { Clear(); }

void MenuCmdList::Add(const MenuCmd& cmd) { commands_.push_back(cmd.Clone()); }

// Pairs the commands one to one: if this list holds two equal commands and the other only one, the
// first is kept and the second destroyed.
void MenuCmdList::Intersect(const MenuCmdList& other) {
  std::vector<const MenuCmd*> offered;
  offered.reserve(other.commands_.size());
  for (const auto& cmd : other.commands_) {
    offered.push_back(cmd.get());
  }
  std::vector<std::unique_ptr<MenuCmd>> mine = std::move(commands_);
  commands_.clear();
  for (auto& cmd : mine) {
    const auto match = std::find_if(offered.begin(), offered.end(),
                                    [&cmd](const MenuCmd* b) { return cmd->Equals(*b); });
    if (match == offered.end()) {
      continue;  // destroyed with `mine`
    }
    cmd->Merge(**match);
    // A taken command leaves the candidates, so it cannot be merged twice.
    offered.erase(match);
    commands_.push_back(std::move(cmd));
  }
}

void MenuCmdList::MarkAll() {
  for (auto& cmd : commands_) {
    cmd->stale = true;
  }
}

void MenuCmdList::Clear() { commands_.clear(); }

// Handles one level only. With prefix {"File"}, the path {"File", "Open"} has exactly one element
// more and becomes an action; with an empty prefix the same path yields the sub-menu "File".
// Disabled commands are left out, not greyed.
void MenuCmdList::BuildMenu(QMenu& menu, const MenuPath& prefix) {
  std::set<std::string> sub_menus;
  for (const auto& owned : commands_) {
    MenuCmd* cmd = owned.get();
    if (!cmd->IsEnabled()) {
      continue;
    }
    const MenuPath& path = cmd->GetPath();
    if (!StartsWith(path, prefix)) {
      continue;
    }
    const std::string& element = path[prefix.size()];
    QAction* item = nullptr;
    if (path.size() == prefix.size() + 1) {
      if (element == "-") {
        menu.addSeparator();
        continue;
      }
      item = menu.addAction(QString::fromStdString(element));
      QObject::connect(item, &QAction::triggered, item, [cmd] { cmd->Invoke(); });
    } else {
      // The first enabled command below a sub-menu creates it, and so fixes its position and its
      // check mark; later ones find the name taken.
      if (!sub_menus.insert(element).second) {
        continue;
      }
      QMenu* sub = menu.addMenu(QString::fromStdString(element));
      MenuPath sub_prefix = prefix;
      sub_prefix.push_back(element);
      QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, sub_prefix] {
        // clear() removes the actions but does not delete nested QMenu objects, which would pile
        // up with each opening.
        for (QMenu* child : sub->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
          child->deleteLater();
        }
        sub->clear();
        BuildMenu(*sub, sub_prefix);
      });
      item = sub->menuAction();
    }
    ShowCheck(*item, cmd->check);
  }
}

}  // namespace appdata
