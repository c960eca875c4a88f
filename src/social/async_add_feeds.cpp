#include "social/async_add_feeds.h"

#include "base/thread_mailbox.h"

namespace jwtalk {

AsyncAddFeeds::AsyncAddFeeds()
    : link_(std::make_shared<Link>()), mailbox_(std::make_unique<jwbase::ThreadMailbox>()) {
  link_->mailbox = mailbox_.get();
}

AsyncAddFeeds::~AsyncAddFeeds() {
  {
    const std::lock_guard guard(link_->lock);
    link_->mailbox = nullptr;
  }
  mailbox_.reset();  // drops the results still on their way
}

bool AsyncAddFeeds::Start(std::vector<Feed> feeds, Work work, const Launch& launch) {
  bool idle = false;
  if (!link_->busy.compare_exchange_strong(idle, true)) {
    return false;
  }
  launch([this, link = link_, feeds = std::move(feeds), work = std::move(work)]() mutable {
    auto result = std::make_shared<Result>();
    try {
      if (work) {
        *result = work(feeds);
      }
    } catch (...) {
      // A failed run still completes, with what it had.
    }
    const std::lock_guard guard(link->lock);
    link->busy = false;
    if (link->mailbox != nullptr) {
      // The mailbox lives as long as the slot: a call it runs finds `this` alive.
      link->mailbox->Post([this, result] { Deliver(*result); });
    }
  });
  return true;
}

void AsyncAddFeeds::Deliver(Result& result) {
  const auto call = done;  // a copy: the callback may destroy the slot's owner
  if (call) {
    call(result);
  }
}

}  // namespace jwtalk
