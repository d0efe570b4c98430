// Put after the module's loader (--extern-post-js): the module is decoded and
// compiled from here on, while the page's other scripts load, instead of
// when page.js, the last of them, asks for it.
var playgroundModuleLoading = createPlaygroundModule();
