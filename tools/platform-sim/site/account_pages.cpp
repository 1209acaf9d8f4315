#include "tools/platform-sim/site/account_pages.h"

#include "tools/platform-sim/site/page_frame.h"

namespace platform_sim::site {
namespace {

std::string CentreLink(const std::string& address, const std::string& words) {
  // The address is escaped, but the link text is inserted as given, so callers pass fixed words.
  return "<a class=\"button\" href=\"client://goto_user_centre?url=" + Escape(address) + "\">" + words + "</a>";
}

std::string LibraryLink(const SiteContext& context) {
  // "&amp;" is needed so that the two query parameters survive inside the HTML attribute.
  return "<a class=\"button\" href=\"client://change_tab?tab=lib&amp;url=" + Escape(HomeAddress(context.base)) +
         "\">回到游戏库</a>";
}

// The user's public data as the client tells it (tessel_js.this_machine().this_user()); a
// client that tells no name (the box gives an empty text) still says whether a user is signed in.
constexpr char kUserScript[] = R"(<script>
window.addEventListener('DOMContentLoaded', function() {
  var text = ask(function() { return tessel_js.this_machine().this_user(); }, '');
  var user = {};
  try { user = JSON.parse(text) || {}; } catch (e) {}
  var name = user.nickname || user.name || user.loginName || user.mail || user.phone || '';
  var signedIn = ask(function() { return tessel_js.this_machine().is_login(); }, false);
  var el = document.getElementById('user');
  if (el) el.textContent = name ? name : (signedIn ? '已登录' : '（请先登录）');
});
</script>)";

}  // namespace

std::string AccountPage(const SiteContext& context) {
  // The password and VIP pages are both built under this "/account/MyBox/" centre path.
  const std::string centre = context.base + "/account/MyBox/";
  return Page("账号管理", std::string("<h2>账号管理</h2><p>用户：<span id=\"user\"></span></p><p>") +
                              CentreLink(centre + "password.aspx", "修改密码") + " " +
                              CentreLink(context.base + "/points/MyBox/integal.aspx", "我的积分") + " " +
                              CentreLink(centre + "vip.aspx", "VIP 会员") + " " + LibraryLink(context) + "</p>" + kUserScript);
}

std::string PasswordPage(const SiteContext& context) {
  // Tells the user that passwords live in the simulator's accounts file and that new accounts come
  // from the client's sign-up window.
  return Page("修改密码", "<h2>修改密码</h2><p>模拟平台不在网页上修改密码：账号和密码在模拟器的账号文件里"
                          "（&lt;PARVOLO_ROOT&gt;/platform-sim/accounts.json），注册新账号请用客户端的注册窗口。</p><p>" +
                              CentreLink(context.base + "/account/MyBox/index.aspx", "回到账号管理") + "</p>");
}

std::string PointsPage(const SiteContext& context) {
  return Page("我的积分", "<h2>我的积分</h2><p>用户：<span id=\"user\"></span></p><p>积分和等级显示在客户端的用户卡片上；"
                          "玩游戏、安装游戏都会增加积分。</p><p>" +
                              CentreLink(context.base + "/account/MyBox/vip.aspx", "VIP 会员") + " " +
                              LibraryLink(context) + "</p>" + kUserScript);
}

std::string VipPage(const SiteContext& context) {
  return Page("VIP 会员", "<h2>VIP 会员</h2><p>VIP 会员下载游戏时可以使用加速通道。</p><p>" +
                              CentreLink(context.base + "/account/MyBox/index.aspx", "回到账号管理") + "</p>");
}

std::string PasswordRecoveryPage() {
  // Tells the user that the verification code is written to the simulator's log instead of being
  // sent by SMS.
  return Page("找回密码", "<h2>找回密码</h2><p>模拟平台的验证码不发短信：它写在模拟器的日志里"
                          "（make run 时为 &lt;PARVOLO_ROOT&gt;/logs/platform-sim.log），一行写明手机号和验证码。</p>");
}

std::string CustomerServicePage() {
  return Page("客服中心", "<h2>客服中心</h2><p>客服消息显示在客户端的消息中心里。</p>");
}

std::string WebLoginPage(const SiteContext& context, const std::string& user, const std::string& digest) {
  // If either value is missing, the page sends the client "login_finish?error" at once.
  if (user.empty() || digest.empty())
    return Page("登录", R"(<p id="login">登录信息不完整，请重新登录。</p>
<script>location.href = 'client://login_finish?error';</script>)");
  // The hook request is dropped by the client and the page stays: it then says so.
  return Page("登录", R"(<p id="login">正在登录…</p>
<script>
location.href = 'client://login_finish?succeed=1';
document.getElementById('login').innerHTML = '登录完成。 )" +
                          LibraryLink(context) + R"(';
</script>)");
}

std::string CookieLoginPage(const SiteContext& context) {
  return Page("登录", "<p id=\"login\">已登录。</p><p>" + LibraryLink(context) + "</p>");
}

}  // namespace platform_sim::site
