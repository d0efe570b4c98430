// Keeps the page working offline once it has loaded: served over http(s),
// it registers service_worker.js, which keeps the site's files. A page
// opened as a file (file://), where browsers run no service worker,
// registers nothing; nor does a browser without them, or one that refuses
// (a private window may): the page works as it did, online.
'use strict';

(function () {
  const served = location.protocol === 'http:' || location.protocol === 'https:';
  if (!served || !('serviceWorker' in navigator)) return;
  // After the page has loaded, so that the worker's caching of the site
  // does not compete with the page's first drawing.
  window.addEventListener('load', () => {
    navigator.serviceWorker.register('service_worker.js').catch(() => {});
  });
})();
