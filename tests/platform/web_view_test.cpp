// Web view: recorded addresses, load callbacks through the loop, the game's "qel" links.
#include "platform/web_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These tests drive a web view through a run loop, with fetching switched off by a setting in all
// but the last one. LoadUrl puts its question to the delegate at once, while start, finish and
// fail come only when the loop runs, so the tests call RunOnce between asking for a load and
// checking how it ended. LoadLog writes the callbacks down in order, and its allow flag is the
// answer it gives to the question.
struct LoadLog : plat::WebViewDelegate {
    std::vector<std::string> log;
    bool allow = true;
    bool ShouldStartLoad(plat::WebView&, const std::string& url, plat::NavigationType type) override {
        log.push_back("should:" + url + (type == plat::NavigationType::LinkClicked ? ":link" : ""));
        return allow;
    }
    void DidStartLoad(plat::WebView&) override { log.push_back("start"); }
    void DidFinishLoad(plat::WebView&) override { log.push_back("finish"); }
    void DidFailLoad(plat::WebView&, const std::string& e) override { log.push_back("fail"); }
};

plat::Settings NoFetch() {
    plat::Settings s;
    s.Set("ZNV_WEB_FETCH", "0");
    return s;
}

TEST(WebView, RecordsAddressesAndReportsLoadsThroughTheLoop) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    LoadLog d;
    web.SetDelegate(&d);
    EXPECT_TRUE(web.LoadUrl("http://127.0.0.1/page.html"));
    EXPECT_TRUE(web.IsLoading());
    EXPECT_EQ(d.log, (std::vector<std::string>{"should:http://127.0.0.1/page.html"}));
    loop.RunOnce();
    EXPECT_FALSE(web.IsLoading());
    EXPECT_EQ(d.log, (std::vector<std::string>{"should:http://127.0.0.1/page.html", "start", "finish"}));
    EXPECT_EQ(web.RequestedUrls(), (std::vector<std::string>{"http://127.0.0.1/page.html"}));
}

TEST(WebView, TextsThatMakeNoAddressLoadNothing) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    LoadLog d;
    web.SetDelegate(&d);
    // In turn: empty, no colon, an empty scheme, a scheme starting with a digit, a space in the
    // address, a space in the scheme, and a trailing newline.
    for (const char* bad : {"", "no scheme", "://x", "1http://x", "http://a b", "ht tp://x", "http://x\n"})
        EXPECT_FALSE(web.LoadUrl(bad)) << bad;
    EXPECT_TRUE(web.RequestedUrls().empty());
    // Zero tasks run: a refused text has not even queued a load.
    EXPECT_EQ(loop.RunOnce(), 0);
    EXPECT_TRUE(d.log.empty());
}

TEST(WebView, QelLinksCallBackIntoTheGame) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    std::vector<std::string> ops;
    web.SetAppSchemeHandler([&](const std::string& op) { ops.push_back(op); });
    // The handler gets the text between the first colon and the next, so "qel:Open:more" gives
    // just "Open". Only the scheme counts: the "qel:" inside the http path calls nothing.
    web.FollowLink("qel:Close");
    web.FollowLink("QEL:Close");
    web.FollowLink("Qel:Close");  // neither spelling of the scheme
    web.FollowLink("qel:Open:more");
    web.FollowLink("http://127.0.0.1/qel:Close");
    EXPECT_EQ(ops, (std::vector<std::string>{"Close", "Close", "Open"}));
    // Every link is recorded as a request, including the two that did not reach the handler.
    EXPECT_EQ(web.RequestedUrls().size(), 5u);
    loop.RunOnce();  // the loads go on in every case
    EXPECT_FALSE(web.IsLoading());
}

TEST(WebView, DelegateCanCancelALoad) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    LoadLog d;
    d.allow = false;
    web.SetDelegate(&d);
    std::vector<std::string> ops;
    web.SetAppSchemeHandler([&](const std::string& op) { ops.push_back(op); });
    // Still true although the delegate refuses: the result does not report the delegate's answer.
    EXPECT_TRUE(web.LoadUrl("qel:Close"));
    loop.RunOnce();
    // The one line is the question itself; neither start nor finish follows it.
    EXPECT_EQ(d.log.size(), 1u);
    EXPECT_TRUE(ops.empty());
}

TEST(WebView, ANewLoadSupersedesThePendingOne) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    LoadLog d;
    web.SetDelegate(&d);
    web.LoadUrl("http://127.0.0.1/a");
    // Asked for before the loop has run, so the first load is still pending and gets no callbacks
    // beyond its question.
    web.LoadUrl("http://127.0.0.1/b");
    loop.RunOnce();
    int starts = 0, finishes = 0;
    for (auto& s : d.log) {
        starts += s == "start";
        finishes += s == "finish";
    }
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(finishes, 1);
}

TEST(WebView, FetchingRefusesSchemesOtherThanHttp) {
    plat::RunLoop loop;
    plat::WebView web(loop, NoFetch());
    // This overrides the "0" that the settings gave the view when it was made.
    web.SetFetchEnabled(true);
    LoadLog d;
    web.SetDelegate(&d);
    web.LoadUrl("file:///etc/passwd");
    loop.RunOnce();
    // The address is well formed, so the refusal shows up as a failed load once the loop runs.
    EXPECT_EQ(d.log.back(), "fail");
    EXPECT_TRUE(web.PageBody().empty());
}

}  // namespace
