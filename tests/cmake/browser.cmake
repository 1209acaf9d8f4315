# The embedded browser: page views, hooks, the script extension and the web engine layer.
parvolo_tests(browser LIBS parvolo_browser)
