/*
 * Recognises the service's page addresses by host and path, pulls ids out of their query
 * parameters and joins them into keys of the form object, stype, owner. For legacy pages the path
 * decides the stype; for shares it comes from the item's share_type. An address that matches no
 * known page, or lacks an id, produces an empty key.
 */
#include "social/feed_urls.h"

#include "social/feed.h"
#include "social/service_sites.h"

namespace jwtalk {
namespace {

bool BeginsWith(const std::string& url, const std::string& host, const char* path) {
  return url.starts_with(host + path);
}

// Zero stands for a share type without a stype, and ShareBizFromUrl then returns no key.
int ShareStype(int32_t share_type) {
  switch (share_type) {
    case 1:
      return 102;
    case 2:
      return 103;
    case 3:
      return 101;
    case 4:
      return 106;
    case 6:
      return 107;
    case 8:
      return 104;
    case 10:
      return 110;
    case 11:
      return 111;
    default:
      return 0;
  }
}

}  // namespace

std::string GetQueryParam(const std::string& url, const std::string& name) {
  // The leading delimiter keeps a name from matching the tail of a longer one: asked for id,
  // "?share_id=5&id=7" gives 7.
  size_t at = url.find("?" + name + "=");
  if (at == std::string::npos) {
    at = url.find("&" + name + "=");
  }
  if (at == std::string::npos) {
    return {};
  }
  // The extra two characters are the delimiter and the equals sign.
  const size_t start = at + name.size() + 2;
  const size_t end = url.find_first_of("&#", start);
  return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::string BizFromUrl(const std::string& url) {
  const kerv::ServiceSites& sites = kerv::ServiceSites::Instance();
  std::string object, owner, stype;
  if (BeginsWith(url, sites.status_host, "/getdoing.do")) {
    object = GetQueryParam(url, "doingId");
    owner = GetQueryParam(url, "id");
    stype = "502";
  } else if (BeginsWith(url, sites.blog_host, "/GetEntry.do")) {
    object = GetQueryParam(url, "id");
    owner = GetQueryParam(url, "owner");
    stype = "601";
  } else if (BeginsWith(url, sites.photo_host, "/getphoto.do")) {
    object = GetQueryParam(url, "id");
    owner = GetQueryParam(url, "owner");
    stype = "701";
  }
  if (object.empty() || owner.empty() || stype.empty()) {
    return {};
  }
  // A status address with doingId=5 and id=7 becomes 5_502_7.
  return object + "_" + stype + "_" + owner;
}

void ShareIdsFromUrl(const std::string& url, std::string& owner_id, std::string& share_id) {
  const std::string& share_host = kerv::ServiceSites::Instance().share_host;
  if (BeginsWith(url, share_host, "/share/ShareList.do")) {
    owner_id = GetQueryParam(url, "id");
    share_id = GetQueryParam(url, "share_id");
  } else if (BeginsWith(url, share_host, "/share/GetShare.do")) {
    owner_id = GetQueryParam(url, "owner");
    share_id = GetQueryParam(url, "id");
  }
}

std::string ShareBizFromUrl(const std::string& url, const Feed& feed) {
  std::string owner, share;
  ShareIdsFromUrl(url, owner, share);
  const int stype = ShareStype(feed.share_type);
  if (stype == 0 || owner.empty() || share.empty()) {
    return {};
  }
  return share + "_" + std::to_string(stype) + "_" + owner;
}

bool BizContainsPart(const std::string& biz, int32_t number) {
  // Both underscores are required, so 5_103_7 contains 103 but not 10, nor the outer ids 5 and 7.
  return biz.find("_" + std::to_string(number) + "_") != std::string::npos;
}

// Without a "#", find returns npos and substr keeps the whole address.
std::string StripUrlFragment(const std::string& url) { return url.substr(0, url.find('#')); }

}  // namespace jwtalk
